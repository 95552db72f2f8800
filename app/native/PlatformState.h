// What the Linux platform layer remembers between launches, in platform-state.ini in the writable
// folder.
#pragma once

#include <string>
#include <string_view>

namespace kovra {

// The system's alerts permission as last seen, so that only a permission newly granted switches the
// player's alerts on, and a player who turned them off keeps them off at the next launch. Before any
// answer was seen, and when the file cannot be read, alerts count as refused. Main thread only.
class PlatformState {
public:
    static constexpr std::string_view kFileName = "platform-state.ini";

    // Reads the file at the path; a missing file is fine.
    explicit PlatformState(std::string path);

    bool alertsPermitted() const { return _alertsPermitted; }
    // Writes the file whole when the answer differs from the one in it. True when the file holds the
    // answer; false when it could not be written (one log line names the file): the next launch will
    // not know this answer unless a later call writes it.
    bool setAlertsPermitted(bool permitted);

private:
    std::string _path;
    bool _alertsPermitted = false;
    bool _inFile = false; // the answer the file holds (a missing or unreadable file says refused)
};

} // namespace kovra
