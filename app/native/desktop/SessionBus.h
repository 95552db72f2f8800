// A connection to the user's session D-Bus through sd-bus, for use on one thread.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <string>

namespace kovra {

// sd-bus connections are not shared between threads: each worker opens its own. Method calls time out
// after the call limit, so a hung peer never holds a worker for long.
class SessionBus {
public:
    static constexpr std::chrono::milliseconds kCallLimit{3000};

    // Null, with the reason, when there is no session bus.
    static std::unique_ptr<SessionBus> open(std::string& error);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    sd_bus* get() const { return _bus; }
    // Whether a peer owns the well-known name now.
    bool nameHasOwner(const char* name, std::string& error) const;

    // The text of an sd-bus error, or of the negative errno the call returned.
    static std::string describe(const sd_bus_error& error, int result);

private:
    explicit SessionBus(sd_bus* bus) : _bus(bus) {}

    sd_bus* _bus; // owned
};

} // namespace kovra
