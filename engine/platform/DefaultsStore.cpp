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
    if (!releaseHeldFile()) {
        return false;
    }
    const std::string text = writePropertyList(_values);
    if (!writeFileAtomically(_path, text.data(), text.size())) {
        return false; // logged by the writer; the values stay marked for the next flush
    }
    _dirty = false;
    return true;
}

DefaultsStore::FileAside DefaultsStore::setFileAside(std::string aside) {
    if (::rename(_path.c_str(), aside.c_str()) == 0) {
        return {FileAside::Outcome::Moved};
    }
    const int error = errno;
    if (error == ENOENT) {
        return {FileAside::Outcome::NoFile};
    }
    _heldAside = std::move(aside);
    return {FileAside::Outcome::Held, error};
}

bool DefaultsStore::releaseHeldFile() {
    if (_heldAside.empty()) {
        return true;
    }
    if (::rename(_path.c_str(), _heldAside.c_str()) == 0) {
        log("DefaultsStore: %s is now kept as %s", _path.c_str(), _heldAside.c_str());
    } else if (errno != ENOENT) {
        log("DefaultsStore: %s not written: it is still to be kept as %s first (%s)", _path.c_str(),
            _heldAside.c_str(), std::strerror(errno));
        return false;
    }
    _heldAside.clear();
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
    const FileAside kept = setFileAside(aside);
    if (kept.outcome == FileAside::Outcome::Held) {
        log("DefaultsStore: %s is unreadable or corrupt and cannot be set aside (%s); starting with no "
            "values, "
            "and nothing is written over it until it is kept as %s",
            _path.c_str(), std::strerror(kept.error), aside.c_str());
        return;
    }
    log("DefaultsStore: %s is unreadable or corrupt; kept as %s, starting with no values", _path.c_str(),
        aside.c_str());
}

} // namespace kovra
