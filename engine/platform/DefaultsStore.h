// The Linux defaults store: typed values under string keys, kept in one XML property list that is
// read once and replaced atomically on flush.
#pragma once

#include "engine/core/Value.h"
#include "engine/platform/PropertyListEntries.h"

#include <optional>
#include <string>
#include <vector>

namespace kovra {

// What the key-value store sits on. Values keep their kind in the file; reads convert between
// kinds the way the phone platform's defaults did (a number read as text gives its decimal form).
class DefaultsStore {
public:
    // Reads the file now. A missing file is an empty store; an unreadable or corrupt one, or one larger
    // than limits::kMaxStoreFileSize, is set aside (corruptAsideName: ".corrupt-<seconds>"), logged
    // once, and the store starts empty. A value that cannot be read (readPropertyListEntries) is left
    // out with a log line naming it, and the rest is kept.
    explicit DefaultsStore(std::string path);

    // Nothing when the key is absent or holds a kind that does not convert (a map, a list).
    std::optional<bool> getBool(const std::string& key) const;
    std::optional<int> getInteger(const std::string& key) const;
    std::optional<std::string> getString(const std::string& key) const;
    // Whether the key holds something the reads above convert.
    bool hasValue(const std::string& key) const;

    // Kept in memory until the next flush. A value of a key of the program's own that would take more
    // than limits::kMaxOwnStoreEntrySize in the file is refused, with a log line.
    void setValue(const std::string& key, Value value);

    // Whether a key is the program's own; null: none is.
    using OwnKeys = bool (*)(const std::string& key);
    // Keys of the program's own are never left out of the file for want of room (see flush). Each of
    // their values is bounded instead: one read from the file (a hand edit's) that takes more than
    // limits::kMaxOwnStoreEntrySize there, or that is a dictionary or a list, is left out now, with a log
    // line naming it, and the key reads as absent.
    void setOwnKeys(OwnKeys isOwnKey);

    // Writes every value to a temporary file beside the store and renames it over the old one,
    // so a crash leaves either the old file or the new one whole. Nothing is written when no value
    // changed since the last write. False, with a log line, when the file could not be replaced. A
    // file that would pass limits::kMaxStoreFileSize (which the next start would refuse) leaves out
    // keys not of the program's own, the largest first, until it fits, with a log line.
    bool flush();

    // Holds the file until a flush has written the values whole beside it; that flush then gives the
    // file `aside` as a second name (a link, which needs no room) and renames the new one over it, so
    // that a whole file is at the path at every step. Until then the file stays as it is and nothing is
    // written over it, so a full or read-only disk keeps it for the next start. Said once a launch.
    void setFileAsideWhenReplaced(std::string aside);
    // Whether a file waits to be set aside: no flush has yet written its replacement.
    bool holdsFile() const { return !_heldAside.empty(); }

    const std::string& path() const { return _path; }
    // Whether the file held values when it was read: something was saved there.
    bool loadedValues() const { return _loadedValues; }

private:
    const Value* find(const std::string& key) const;
    bool isOwn(const std::string& key) const { return _isOwnKey != nullptr && _isOwnKey(key); }
    // Leaves out the values of the program's own that pass their bound or are of no kind of theirs.
    void leaveOutOwnValuesItCannotRead();
    // Says, for each key whose value the file held but could not be read, that it is left out and why.
    void leaveOutUnread(const std::vector<UnreadEntry>& entries);
    // The values' text, within the file's bound; drops the keys it leaves out.
    std::string textWithinBound();
    void load();
    // Writes the values beside a held file, then sets it aside and the new file in its place; false,
    // with a log line, while that cannot be done.
    bool replaceHeldFile(const std::string& text);
    // Gives the held file its aside name too; false (errno set) when it cannot.
    bool keepHeldFileAside() const;
    // Says why the held file is not written over yet, the first time only.
    void reportHold(const std::string& why);

    std::string _path;
    ValueMap _values;
    bool _dirty = false;        // values changed since the file was read or written
    std::string _heldAside;     // where a held file is to go when its replacement is written; empty when none
    bool _holdReported = false; // the log has said the held file is not yet set aside
    bool _loadedValues = false; // the file held values when it was read
    OwnKeys _isOwnKey = nullptr;
};

} // namespace kovra
