// The platform layer's state file.
#include "app/native/PlatformState.h"

#include "engine/platform/AtomicFile.h"
#include "engine/platform/HomeFile.h"

#include <sstream>

namespace kovra {
namespace {

// The only line the constructor recognises; any other content, an alerts_permitted=0 line among
// it, leaves alerts refused.
constexpr std::string_view kAlertsPermittedLine = "alerts_permitted=1";
constexpr std::string_view kAlertsRefusedLine = "alerts_permitted=0";

} // namespace

PlatformState::PlatformState(std::string path) : _path(std::move(path)) {
    std::istringstream lines(readHomeFile(_path, RefusedFile::SetAside).value_or(std::string()));
    std::string line;
    while (std::getline(lines, line)) {
        if (line == kAlertsPermittedLine) {
            _alertsPermitted = true;
        }
    }
    // Records what the file said, so setAlertsPermitted writes only when an answer differs from
    // it.
    _inFile = _alertsPermitted;
}

bool PlatformState::setAlertsPermitted(bool permitted) {
    _alertsPermitted = permitted;
    // An unchanged answer costs no write; e.g. refusing after a launch with no file writes
    // nothing.
    if (permitted == _inFile) {
        return true;
    }
    const std::string text = std::string(permitted ? kAlertsPermittedLine : kAlertsRefusedLine) + "\n";
    if (!writeFileAtomically(_path, text.data(), text.size())) {
        return false;
    }
    _inFile = permitted;
    return true;
}

} // namespace kovra
