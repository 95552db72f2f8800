// The key-value store of saved data: booleans, integers and strings by key, persisted between runs,
// with the one-key-at-a-time migration out of the legacy "UserDefault.xml".
#pragma once

#include "engine/platform/DefaultsStore.h"

#include <optional>
#include <string>

namespace kovra {

// The game's save data. Values live in the defaults store in the writable folder and reach the disk
// on flush (the host flushes on going to the background and at exit). An entry of the legacy file
// in the caches folder is moved into the store the first time its key is read, and dropped from
// that file when the key is written. Main thread only.
class UserDefault {
public:
    // Builds the store on first use: works out the legacy file path and reads the store file.
    static UserDefault* getInstance();
    // Deletes the store without flushing, as when the process ends: values set since the last
    // flush are gone, and the next getInstance reads the file again.
    static void destroyInstance();
    // Writes what was set since the last flush, then deletes the store (nothing when there is none):
    // the director's teardown ends the store this way, as the platform's own store kept its values.
    static void flushAndDestroyInstance();
    // The keys of the program's own, which a flush never leaves out of the file (DefaultsStore::flush),
    // for this store and the ones made later.
    static void setOwnKeys(DefaultsStore::OwnKeys isOwnKey);
    // Whether the legacy file can be opened for reading.
    static bool isXMLFileExist();

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    // Each get takes the key's legacy entry first, if there is one; then the stored value converted
    // to the asked kind, or the default when the key holds nothing. A null key gives the default.
    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    // A stored number gives its decimal text ("0" for the integer 0).
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    // Drop the key's legacy entry, then keep the value in memory until the next flush.
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setStringForKey(const char* key, const std::string& value);

    // Writes the store file now, atomically; false, with a log line, when it could not.
    bool flush();
    // The store file, for a name to keep it under.
    const std::string& getFilePath() const { return _store.path(); }
    // Sets the store file aside as `aside` when a flush has written its replacement; until then it
    // stays as it is and nothing is written over it.
    void setFileAsideWhenReplaced(std::string aside) { _store.setFileAsideWhenReplaced(std::move(aside)); }
    // Whether the store file still waits to be set aside.
    bool holdsFile() const { return _store.holdsFile(); }
    // Whether the store file held values when it was read: something was saved there.
    bool loadedValues() const { return _store.loadedValues(); }

private:
    UserDefault();

    // The text of the key's legacy entry when it is still to be moved into the store.
    std::optional<std::string> pendingLegacyText(const char* key);
    // Stores a value taken from the legacy file; its entry goes only once the store is on disk.
    void completeMigration(const char* key, Value value);
    void setValue(const char* key, Value value);

    static UserDefault* s_sharedUserDefault;
    static DefaultsStore::OwnKeys s_isOwnKey;

    DefaultsStore _store;
    bool _legacyUnreadable = false; // reported once; the file is then left alone for this run
};

} // namespace kovra
