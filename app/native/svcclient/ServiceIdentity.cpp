// The identity key and servers.ini.
#include "app/native/svcclient/ServiceIdentity.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/HomeFile.h"
#include "svc/proto/Kinds.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace kovra::svc {
namespace {

// Each byte becomes two lower-case hex digits, high nibble first, so 0xa7 becomes "a7". The result
// names the section in servers.ini.
std::string hex(const ServerId& id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : id) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// servers.ini as sections of "key=value" lines, one section per service id.
using Sections = std::map<std::string, std::map<std::string, std::string>>;

// A missing or refused file reads as no sections. A header needs at least one character between
// its brackets, so "[]" is skipped. Key lines before any header and lines without '=' are skipped
// too. The key ends at the first '=', so "alias=a=b" stores "a=b", and a repeated key keeps its
// last value.
Sections readSections(const std::string& path) {
    Sections sections;
    std::istringstream file(readHomeFile(path, RefusedFile::SetAside).value_or(std::string()));
    std::string line;
    std::string section;
    while (std::getline(file, line)) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const std::size_t equals = line.find('=');
                   !section.empty() && equals != std::string::npos) {
            sections[section][line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return sections;
}

} // namespace

// Anything else by the folder's name (a file the console's upload made) is set aside first, as the
// home's files are.
bool ServiceIdentity::makeFolder() const {
    // _folder ends in "/", which is dropped before mkdir and stat.
    const std::string folder = _folder.substr(0, _folder.size() - 1);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        return true;
    }
    // Any failure other than an existing entry ends here.
    if (errno != EEXIST) {
        return false;
    }
    struct stat info {};
    // stat follows links, so a link to a folder counts as the folder.
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return true;
    }
    const kovra::SetAside aside = kovra::setAside(folder);
    if (aside.keptAs.empty()) {
        kovra::log("game service: %s is not a folder and cannot be set aside: %s", folder.c_str(),
                   std::strerror(aside.error));
        return false;
    }
    kovra::log("game service: %s is not a folder; kept as %s", folder.c_str(), aside.keptAs.c_str());
    // The second mkdir runs only after the old entry was renamed away.
    return ::mkdir(folder.c_str(), 0700) == 0;
}

const PlayerKey* ServiceIdentity::key() {
    // A cached key returns at once; the file is read only while none is held.
    if (_key) {
        return &*_key;
    }
    const std::string stored = readHomeFile(keyPath(), RefusedFile::SetAside).value_or(std::string());
    // An empty file is handled like a missing one: a new key is made and written over it without
    // setting it aside.
    if (!stored.empty()) {
        _key = PlayerKey::fromPkcs8({reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()});
        if (_key) {
            return &*_key;
        }
        // Even when the rename fails, a new key is still made and the atomic write replaces the
        // unreadable file.
        const kovra::SetAside aside = kovra::setAside(keyPath());
        const std::string fate =
            aside.keptAs.empty() ? "it cannot be set aside" : "set aside as " + aside.keptAs;
        kovra::log("game service: %s is not a key; %s, making a new one", keyPath().c_str(), fate.c_str());
    }
    _key = PlayerKey::generate();
    if (!_key) {
        return nullptr;
    }
    const std::vector<std::uint8_t> der = _key->toPkcs8();
    if (!makeFolder() || !writeFileAtomically(keyPath(), der.data(), der.size(), 0600)) {
        kovra::log("game service: cannot keep the identity key in %s", keyPath().c_str());
        // A key that cannot be saved is dropped, so each key handed out is on disk and the next
        // call tries again.
        _key.reset();
        return nullptr;
    }
    return &*_key;
}

std::optional<ServiceIdentity::Remembered> ServiceIdentity::remembered(const ServerId& server) const {
    const Sections sections = readSections(serversPath());
    const auto found = sections.find(hex(server));
    if (found == sections.end()) {
        return std::nullopt;
    }
    const auto& values = found->second;
    // A missing code or alias reads as empty. The whole entry is refused unless both pass
    // validation.
    Remembered entry{values.count("code") ? values.at("code") : "",
                     values.count("alias") ? values.at("alias") : ""};
    if (!isValidPlayerCode(entry.playerCode) || !isValidAlias(entry.alias)) {
        return std::nullopt;
    }
    return entry;
}

void ServiceIdentity::remember(const ServerId& server, const Remembered& entry, std::int64_t signedInMs) {
    Sections sections = readSections(serversPath());
    // The section is replaced whole, so any keys other than these three are dropped.
    // last_sign_in_ms is written, but remembered() does not read it.
    sections[hex(server)] = {
        {"code", entry.playerCode}, {"alias", entry.alias}, {"last_sign_in_ms", std::to_string(signedInMs)}};
    std::ostringstream text;
    // std::map writes sections and keys sorted by name, not in the order the file had them.
    for (const auto& [id, values] : sections) {
        text << '[' << id << "]\n";
        for (const auto& [name, value] : values) {
            text << name << '=' << value << '\n';
        }
    }
    const std::string bytes = text.str();
    // A failed folder or write is not reported; the entry simply is not kept.
    if (makeFolder()) {
        writeFileAtomically(serversPath(), bytes.data(), bytes.size(), 0600);
    }
}

} // namespace kovra::svc
