// The key-value store: typed gets and sets over the defaults store, and the legacy-file migration.
#include "engine/platform/UserDefault.h"

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/RegularFile.h"

#include <tinyxml2.h>

#include <cassert>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace kovra {
namespace {

constexpr const char* kStoreFileName = "UserDefault.plist";
constexpr const char* kLegacyFileName = "UserDefault.xml";

// Process-wide, since isXMLFileExist asks without an instance; never destroyed.
std::string& legacyFilePath() {
    static auto* path = new std::string();
    return *path;
}

// ---- The legacy file ----

enum class LegacyRead {
    Absent,     // no file, or one without entries (then deleted)
    Unreadable, // logged
    Loaded,
};

// One reading of the legacy file: its root's child elements are the entries, named by key.
class LegacyFile {
public:
    LegacyRead read();
    // The first entry named exactly by the key, or null.
    tinyxml2::XMLElement* find(const char* key);
    // Deletes the entry and saves the file.
    void remove(tinyxml2::XMLElement* entry);

private:
    tinyxml2::XMLDocument _document{true, tinyxml2::PRESERVE_WHITESPACE};
};

// Within the store's own bound: the file holds the same keys in another form.
LegacyRead LegacyFile::read() {
    const std::string& path = legacyFilePath();
    const BoundedRead file = readBoundedFile(path, limits::kMaxStoreFileSize);
    if (file.outcome == FileReadOutcome::TooLarge) {
        log("%s %s; not read", path.c_str(),
            refusalReason(file.outcome, file.error, limits::kMaxStoreFileSize).c_str());
        return LegacyRead::Unreadable;
    }
    if (file.outcome != FileReadOutcome::Read) {
        return LegacyRead::Absent;
    }
    if (file.bytes.empty()) {
        log("can not read xml file");
        return LegacyRead::Unreadable;
    }
    _document.Parse(file.bytes.c_str(), file.bytes.size());
    if (_document.Error() || _document.RootElement() == nullptr) {
        log("read root node error");
        return LegacyRead::Unreadable;
    }
    if (_document.RootElement()->FirstChildElement() == nullptr) {
        FileUtils::getInstance()->removeFile(path);
        return LegacyRead::Absent;
    }
    return LegacyRead::Loaded;
}

tinyxml2::XMLElement* LegacyFile::find(const char* key) {
    for (tinyxml2::XMLElement* entry = _document.RootElement()->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        if (std::strcmp(entry->Name(), key) == 0) {
            return entry;
        }
    }
    return nullptr;
}

// Replaced atomically, so a crash while saving never loses the entries still to be moved.
void LegacyFile::remove(tinyxml2::XMLElement* entry) {
    _document.DeleteNode(entry);
    tinyxml2::XMLPrinter printer;
    _document.Print(&printer);
    // A failure is logged by the writer. The entry then stays, and reads pass over it once its key
    // is in the store.
    writeFileAtomically(legacyFilePath(), printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

// A file found unusable once is reported once and then left alone for the rest of the run.
LegacyRead readUnlessUnreadable(LegacyFile& file, bool& unreadable) {
    if (unreadable) {
        return LegacyRead::Unreadable;
    }
    const LegacyRead read = file.read();
    unreadable = read == LegacyRead::Unreadable;
    return read;
}

void removeLegacyEntry(const char* key, bool& unreadable) {
    LegacyFile file;
    if (readUnlessUnreadable(file, unreadable) != LegacyRead::Loaded) {
        return;
    }
    if (tinyxml2::XMLElement* entry = file.find(key)) {
        file.remove(entry);
    }
}

} // namespace

UserDefault* UserDefault::s_sharedUserDefault = nullptr;
DefaultsStore::OwnKeys UserDefault::s_isOwnKey = nullptr;

void UserDefault::setOwnKeys(DefaultsStore::OwnKeys isOwnKey) {
    s_isOwnKey = isOwnKey;
    if (s_sharedUserDefault != nullptr) {
        s_sharedUserDefault->_store.setOwnKeys(isOwnKey);
    }
}

UserDefault* UserDefault::getInstance() {
    if (s_sharedUserDefault == nullptr) {
        s_sharedUserDefault = new UserDefault();
    }
    return s_sharedUserDefault;
}

void UserDefault::destroyInstance() {
    delete s_sharedUserDefault;
    s_sharedUserDefault = nullptr;
}

void UserDefault::flushAndDestroyInstance() {
    if (s_sharedUserDefault != nullptr) {
        s_sharedUserDefault->flush();
    }
    destroyInstance();
}

// Only a regular file counts: opening a FIFO to look would wait for a writer.
bool UserDefault::isXMLFileExist() {
    const OpenedFile file = openBoundedFile(legacyFilePath(), limits::kMaxFileReadSize);
    if (file.outcome != FileReadOutcome::Read) {
        return false;
    }
    ::close(file.fd);
    return true;
}

// The legacy path follows the caches folder of the instance being built, so a store rebuilt under
// another home folder looks in the right place.
UserDefault::UserDefault() : _store(FileUtils::getInstance()->getWritablePath() + kStoreFileName) {
    legacyFilePath() = FileUtils::getInstance()->getCachesPath() + kLegacyFileName;
    _store.setOwnKeys(s_isOwnKey);
}

// ---- Reads ----

bool UserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (const std::optional<std::string> text = pendingLegacyText(key)) {
        const bool value = *text == "true";
        completeMigration(key, Value(value));
        return value;
    }
    return key != nullptr ? _store.getBool(key).value_or(defaultValue) : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (const std::optional<std::string> text = pendingLegacyText(key)) {
        const int value = Value(*text).asInt(); // atoi's reading, saturated at the int range
        completeMigration(key, Value(value));
        return value;
    }
    return key != nullptr ? _store.getInteger(key).value_or(defaultValue) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key) {
    return getStringForKey(key, std::string());
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    if (std::optional<std::string> text = pendingLegacyText(key)) {
        completeMigration(key, Value(*text));
        return std::move(*text);
    }
    return key != nullptr ? _store.getString(key).value_or(defaultValue) : defaultValue;
}

// ---- Writes ----

void UserDefault::setBoolForKey(const char* key, bool value) {
    setValue(key, Value(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    setValue(key, Value(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    setValue(key, Value(value));
}

bool UserDefault::flush() {
    return _store.flush();
}

void UserDefault::setValue(const char* key, Value value) {
    assert(key != nullptr && "a value needs a key");
    if (key == nullptr) {
        log("UserDefault: refused a value without a key");
        return;
    }
    removeLegacyEntry(key, _legacyUnreadable);
    _store.setValue(key, std::move(value));
}

// ---- Migration ----

// A key the store already holds has been moved before: its legacy entry is one that could not be
// dropped then, and must not bring the old value back.
std::optional<std::string> UserDefault::pendingLegacyText(const char* key) {
    if (key == nullptr) {
        return std::nullopt;
    }
    LegacyFile file;
    if (readUnlessUnreadable(file, _legacyUnreadable) != LegacyRead::Loaded || _store.hasValue(key)) {
        return std::nullopt;
    }
    tinyxml2::XMLElement* entry = file.find(key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    if (entry->FirstChild() == nullptr) {
        file.remove(entry);
        return std::nullopt;
    }
    return std::string(entry->FirstChild()->Value());
}

// The value is on disk in the store before its entry leaves the legacy file, so neither a failed
// flush nor a failed rewrite loses it or lets the old value come back.
void UserDefault::completeMigration(const char* key, Value value) {
    _store.setValue(key, std::move(value));
    if (_store.flush()) {
        removeLegacyEntry(key, _legacyUnreadable);
    }
}

} // namespace kovra
