// Opening the session bus and asking it who owns a name.
#include "app/native/desktop/SessionBus.h"

#include <cstring>

namespace kovra {

std::unique_ptr<SessionBus> SessionBus::open(std::string& error) {
    sd_bus* bus = nullptr;
    // sd_bus_open_user returns a negative errno on failure, hence strerror(-result).
    const int result = sd_bus_open_user(&bus);
    if (result < 0) {
        error = std::string("no session bus: ") + std::strerror(-result);
        return nullptr;
    }
    // The 3000 ms limit is passed in microseconds, 3,000,000, and applies to every method call on
    // this connection.
    sd_bus_set_method_call_timeout(
        bus,
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(kCallLimit).count()));
    // new rather than make_unique because the constructor is private, leaving open as the only way
    // to get one.
    return std::unique_ptr<SessionBus>(new SessionBus(bus));
}

SessionBus::~SessionBus() {
    // Flushes queued outgoing messages, then closes the connection and drops its reference.
    sd_bus_flush_close_unref(_bus);
}

bool SessionBus::nameHasOwner(const char* name, std::string& error) const {
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Asks the bus daemon itself; the reply's boolean is read into an int, the type sd-bus uses
    // for "b".
    int result = sd_bus_call_method(_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "NameHasOwner", &callError, &reply, "s", name);
    int owned = 0;
    if (result >= 0) {
        result = sd_bus_message_read(reply, "b", &owned);
    }
    // A failure of either the call or the read lands here; error is left untouched on success.
    if (result < 0) {
        error = describe(callError, result);
    }
    sd_bus_error_free(&callError);
    sd_bus_message_unref(reply);
    // A failed query reports the name as unowned.
    return result >= 0 && owned != 0;
}

std::string SessionBus::describe(const sd_bus_error& error, int result) {
    // A set bus error gives its name and, when present, ": " and its message; otherwise the errno
    // text of the negative result.
    if (sd_bus_error_is_set(&error)) {
        return std::string(error.name) + (error.message != nullptr ? std::string(": ") + error.message : "");
    }
    return std::strerror(-result);
}

} // namespace kovra
