// The Linux defaults store: loading, the platform's conversions between kinds, and atomic flush.
#include "engine/platform/DefaultsStore.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HomeFile.h"
#include "engine/platform/PropertyList.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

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

bool isNumber(Value::Type type) {
    return type == Value::Type::BYTE || type == Value::Type::INTEGER || type == Value::Type::FLOAT ||
           type == Value::Type::DOUBLE || type == Value::Type::BOOLEAN;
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
    const auto found = _values.find(key);
    if (found != _values.end() && found->second == value) {
        return;
    }
    _values[key] = std::move(value);
    _dirty = true;
}

bool DefaultsStore::flush() {
    if (!_dirty) {
        return true;
    }
    const std::string text = writePropertyList(_values);
    const bool written =
        holdsFile() ? replaceHeldFile(text) : writeFileAtomically(_path, text.data(), text.size());
    if (!written) {
        return false; // logged; the values stay marked for the next flush
    }
    _dirty = false;
    return true;
}

void DefaultsStore::setFileAsideWhenReplaced(std::string aside) {
    _heldAside = std::move(aside);
    _holdReported = false;
}

// The new file is written whole under a name of its own before the held one moves, so a disk with no
// room stops it there with the held file untouched; the two renames after it need no room.
bool DefaultsStore::replaceHeldFile(const std::string& text) {
    const std::string replacement = _path + ".new";
    if (!writeFileAtomically(replacement, text.data(), text.size())) {
        log("DefaultsStore: %s not written over: it stays as it is until its replacement can be written, "
            "and is then kept as %s",
            _path.c_str(), _heldAside.c_str());
        _holdReported = true;
        return false;
    }
    if (::rename(_path.c_str(), _heldAside.c_str()) != 0 && errno != ENOENT) {
        log("DefaultsStore: %s not written over: it cannot be kept as %s yet (%s)", _path.c_str(),
            _heldAside.c_str(), std::strerror(errno));
        _holdReported = true;
        ::unlink(replacement.c_str());
        return false;
    }
    if (_holdReported) {
        log("DefaultsStore: %s is now kept as %s", _path.c_str(), _heldAside.c_str());
    }
    _heldAside.clear();
    if (::rename(replacement.c_str(), _path.c_str()) != 0) {
        log("DefaultsStore: cannot move %s into place: %s", replacement.c_str(), std::strerror(errno));
        ::unlink(replacement.c_str());
        return false;
    }
    return true;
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

void DefaultsStore::load() {
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(_path)) {
        return;
    }
    if (readPropertyList(files->getStringFromFile(_path), _values)) {
        return;
    }
    _values.clear();
    const std::string aside = corruptAsideName(_path);
    if (::rename(_path.c_str(), aside.c_str()) != 0) {
        log("DefaultsStore: %s is unreadable or corrupt and cannot be set aside (%s); starting with no "
            "values, "
            "and nothing is written over it until it is kept as %s",
            _path.c_str(), std::strerror(errno), aside.c_str());
        _heldAside = aside;
        _holdReported = true;
        return;
    }
    log("DefaultsStore: %s is unreadable or corrupt; kept as %s, starting with no values", _path.c_str(),
        aside.c_str());
}

} // namespace kovra
