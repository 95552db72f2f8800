// The Linux defaults store: loading, the platform's conversions between kinds, and atomic flush.
#include "engine/platform/DefaultsStore.h"

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/HomeFile.h"
#include "engine/platform/PropertyList.h"
#include "engine/platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kovra {
namespace {

// The platform's reading of text as a boolean: after blanks, a sign and leading zeros, true when the
// text goes on with Y, y, T, t or a digit 1 to 9 ("YES", "true", "0012"); false otherwise.
bool textToBool(const std::string& text) {
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at != std::string::npos && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    at = text.find_first_not_of('0', at);
    if (at == std::string::npos) {
        return false;
    }
    const char first = text[at];
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

// The shortest text that reads back as the same number, independent of the process locale.
std::string realToText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The bytes the key and its value take in the file.
std::size_t entrySize(const std::string& key, const Value& value) {
    static const std::size_t frame = writePropertyList(ValueMap()).size();
    return writePropertyList(ValueMap{{key, value}}).size() - frame;
}

bool isNumber(Value::Type type) {
    return type == Value::Type::BYTE || type == Value::Type::INTEGER || type == Value::Type::FLOAT ||
           type == Value::Type::DOUBLE || type == Value::Type::BOOLEAN;
}

// Why a value read from the file cannot be one of the program's own, for a log line after its key and
// file; empty when it can. Its values are numbers, flags and short texts.
std::string ownValueFault(const std::string& key, const Value& value) {
    const Value::Type type = value.getType();
    if (type != Value::Type::STRING && !isNumber(type)) {
        return std::string("holds a ") + (type == Value::Type::MAP ? "dictionary" : "list") +
               ", which no value of the program's own is";
    }
    const std::size_t size = entrySize(key, value);
    if (size > limits::kMaxOwnStoreEntrySize) {
        return "takes " + std::to_string(size) + " bytes, more than one of the program's own may (" +
               std::to_string(limits::kMaxOwnStoreEntrySize) + ")";
    }
    return {};
}

} // namespace

DefaultsStore::DefaultsStore(std::string path) : _path(std::move(path)) {
    load();
}

std::optional<bool> DefaultsStore::getBool(const std::string& key) const {
    const Value* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->getType() == Value::Type::STRING) {
        return textToBool(value->asString());
    }
    return value->asBool();
}

std::optional<int> DefaultsStore::getInteger(const std::string& key) const {
    const Value* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return value->asInt();
}

std::optional<std::string> DefaultsStore::getString(const std::string& key) const {
    const Value* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    switch (value->getType()) {
    case Value::Type::BOOLEAN:
        return std::string(value->asBool() ? "1" : "0");
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return realToText(value->asDouble());
    default:
        return value->asString();
    }
}

bool DefaultsStore::hasValue(const std::string& key) const {
    return find(key) != nullptr;
}

void DefaultsStore::setValue(const std::string& key, Value value) {
    if (const std::size_t size = isOwn(key) ? entrySize(key, value) : 0;
        size > limits::kMaxOwnStoreEntrySize) {
        log("DefaultsStore: %s would take %zu bytes, more than one of the program's own may (%zu); the value "
            "is not kept",
            key.c_str(), size, limits::kMaxOwnStoreEntrySize);
        return;
    }
    const auto found = _values.find(key);
    if (found != _values.end() && found->second == value) {
        return;
    }
    _values[key] = std::move(value);
    _dirty = true;
}

void DefaultsStore::setOwnKeys(OwnKeys isOwnKey) {
    _isOwnKey = isOwnKey;
    leaveOutOwnValuesItCannotRead();
}

void DefaultsStore::leaveOutOwnValuesItCannotRead() {
    for (auto entry = _values.begin(); entry != _values.end();) {
        const std::string fault = isOwn(entry->first) ? ownValueFault(entry->first, entry->second) : "";
        if (fault.empty()) {
            ++entry;
            continue;
        }
        log("DefaultsStore: %s in %s %s; it is left out", entry->first.c_str(), _path.c_str(), fault.c_str());
        entry = _values.erase(entry);
        _dirty = true;
    }
}

bool DefaultsStore::flush() {
    if (!_dirty) {
        return true;
    }
    const std::string text = textWithinBound();
    const bool written =
        holdsFile() ? replaceHeldFile(text) : writeFileAtomically(_path, text.data(), text.size());
    if (!written) {
        return false; // logged; the values stay marked for the next flush
    }
    _dirty = false;
    return true;
}

// The file is read only within limits::kMaxStoreFileSize, so what is written stays within it: else the
// next start would set the whole file aside. Keys not the program's own (another version's, a hand
// edit's) are left out, the largest first, until it fits; the program's own are all kept, each within
// its own bound.
std::string DefaultsStore::textWithinBound() {
    constexpr std::size_t kLargest = limits::kMaxStoreFileSize;
    std::string text = writePropertyList(_values);
    if (text.size() <= kLargest) {
        return text;
    }
    std::vector<std::pair<std::size_t, std::string>> others; // an entry's bytes in the file, its key
    for (const auto& [key, value] : _values) {
        if (!isOwn(key)) {
            others.emplace_back(entrySize(key, value), key);
        }
    }
    std::sort(others.begin(), others.end(), std::greater<>());
    std::size_t size = text.size();
    std::size_t leftOut = 0;
    std::size_t bytesLeftOut = 0;
    for (auto entry = others.begin(); entry != others.end() && size > kLargest; ++entry, ++leftOut) {
        _values.erase(entry->second);
        size -= std::min(size, entry->first);
        bytesLeftOut += entry->first;
    }
    log("DefaultsStore: keys the program does not know are left out of %s, %zu of them (%zu bytes), as it "
        "would otherwise pass its bound of %zu bytes",
        _path.c_str(), leftOut, bytesLeftOut, kLargest);
    return writePropertyList(_values);
}

void DefaultsStore::setFileAsideWhenReplaced(std::string aside) {
    _heldAside = std::move(aside);
    _holdReported = false;
}

// The new file is written whole under a name of its own first, so a disk with no room stops it there
// with the held file untouched. The held file then gets its aside name as a second name, and the new
// file takes the path in one rename: at every step a whole file is at the path.
bool DefaultsStore::replaceHeldFile(const std::string& text) {
    const std::string replacement = _path + ".new";
    AtomicFileWriter writer(replacement);
    if (!writer.append(text.data(), text.size()) || !writer.commit()) {
        reportHold("it stays as it is until its replacement can be written (" +
                   std::string(std::strerror(writer.error())) + "), and is then kept as " + _heldAside);
        return false;
    }
    if (!keepHeldFileAside()) {
        const std::string error = std::strerror(errno);
        ::unlink(replacement.c_str());
        reportHold("it cannot be kept as " + _heldAside + " yet (" + error + ")");
        return false;
    }
    if (renameIntoPlace(replacement.c_str(), _path.c_str()) != 0) {
        const std::string error = std::strerror(errno);
        // The held file is still at the path, whole: only its second name goes.
        ::unlink(_heldAside.c_str());
        ::unlink(replacement.c_str());
        reportHold("its replacement cannot take its place yet (" + error + ")");
        return false;
    }
    syncFolderOf(_path);
    if (_holdReported) {
        log("DefaultsStore: %s is now kept as %s", _path.c_str(), _heldAside.c_str());
    }
    _heldAside.clear();
    return true;
}

// A link needs no room; where the file system has none, a copy is made, as small as the store may be.
// A file no longer there needs no keeping.
bool DefaultsStore::keepHeldFileAside() const {
    if (::link(_path.c_str(), _heldAside.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK) {
        return false;
    }
    const BoundedRead held = readBoundedFile(_path, limits::kMaxStoreFileSize);
    return held.outcome == FileReadOutcome::Read &&
           writeFileAtomically(_heldAside, held.bytes.data(), held.bytes.size());
}

// Once a launch: every save while the disk is full or read-only fails the same way.
void DefaultsStore::reportHold(const std::string& why) {
    if (!_holdReported) {
        log("DefaultsStore: %s not written over: %s", _path.c_str(), why.c_str());
    }
    _holdReported = true;
}

// Only strings and numbers are values of the store; containers that an edited file may hold are
// kept (and written back) but read as absent.
const Value* DefaultsStore::find(const std::string& key) const {
    const auto found = _values.find(key);
    if (found == _values.end()) {
        return nullptr;
    }
    const Value::Type type = found->second.getType();
    return type == Value::Type::STRING || isNumber(type) ? &found->second : nullptr;
}

// One value typed wrongly by hand costs only itself: the file is written back without it.
void DefaultsStore::leaveOutUnread(const std::vector<UnreadEntry>& entries) {
    for (const UnreadEntry& entry : entries) {
        log("DefaultsStore: %s in %s %s; it is left out and reads as absent", entry.key.c_str(),
            _path.c_str(), entry.why.c_str());
        _dirty = true;
    }
}

// A file larger than the store can be, or that is no property list, is set aside whole: nothing of
// it is read past the bound.
void DefaultsStore::load() {
    constexpr std::size_t kLargest = limits::kMaxStoreFileSize;
    const BoundedRead read = readBoundedFile(_path, kLargest);
    if (read.outcome == FileReadOutcome::Missing) {
        return;
    }
    std::vector<UnreadEntry> unread;
    if (read.outcome == FileReadOutcome::Read && readPropertyListEntries(read.bytes, _values, unread)) {
        _loadedValues = !_values.empty() || !unread.empty();
        leaveOutUnread(unread);
        return;
    }
    _values.clear();
    const bool unreadable = read.outcome == FileReadOutcome::Read || read.outcome == FileReadOutcome::Failed;
    const std::string reason =
        unreadable ? "is unreadable or corrupt" : refusalReason(read.outcome, read.error, kLargest);
    const SetAside aside = setAside(_path);
    if (aside.keptAs.empty()) {
        _heldAside = corruptAsideName(_path);
        _holdReported = true;
        log("DefaultsStore: %s %s and cannot be set aside (%s); starting with no values, and nothing is "
            "written over it until it is kept as %s",
            _path.c_str(), reason.c_str(), std::strerror(aside.error), _heldAside.c_str());
        return;
    }
    log("DefaultsStore: %s %s; kept as %s, starting with no values", _path.c_str(), reason.c_str(),
        aside.keptAs.c_str());
}

} // namespace kovra
