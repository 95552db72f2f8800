// org.freedesktop.Notifications: availability, capabilities and Notify.
#include "app/native/desktop/DesktopNotificationChannel.h"

#include "app/native/desktop/SessionBus.h"
#include "engine/core/Log.h"

#include <cstring>

namespace kovra {
namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Passed as Notify's expire_timeout, where -1 asks the server to use its own default duration.
constexpr int kServerDecidesExpiry = -1;

// Whether the name is owned now or can be started on demand.
bool nameIsServed(const SessionBus& bus, const char* name, std::string& error) {
    // A name without an owner may still be served, because the bus can start a service listed
    // among its activatable names at the first call.
    if (bus.nameHasOwner(name, error)) {
        return true;
    }
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int result = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "ListActivatableNames", &callError, &reply, "");
    bool activatable = false;
    if (result >= 0) {
        char** names = nullptr;
        result = sd_bus_message_read_strv(reply, &names);
        // Each string and then the array are freed, since sd_bus_message_read_strv hands back
        // memory the caller owns.
        for (char** entry = names; entry != nullptr && *entry != nullptr; ++entry) {
            activatable = activatable || std::strcmp(*entry, name) == 0;
            std::free(*entry);
        }
        std::free(names);
    }
    sd_bus_error_free(&callError);
    sd_bus_message_unref(reply);
    return activatable;
}

} // namespace

DesktopNotificationChannel::DesktopNotificationChannel() = default;
// Defined here rather than in the header because the unique_ptr needs SessionBus complete where it
// is destroyed.
DesktopNotificationChannel::~DesktopNotificationChannel() = default;

void DesktopNotificationChannel::start() {
    // On failure _bus stays null and _busError keeps the reason that available reports.
    _bus = SessionBus::open(_busError);
}

void DesktopNotificationChannel::stop() {
    // Afterwards deliver only logs, and available reports that there is no bus.
    _bus.reset();
}

bool DesktopNotificationChannel::available(std::string& reason) {
    if (!_bus) {
        reason = "There is no session bus, so no notification server can be reached (" + _busError + ").";
        return false;
    }
    std::string error;
    if (nameIsServed(*_bus, kServiceName, error)) {
        return true;
    }
    reason = "No notification server runs on the session bus.";
    return false;
}

bool DesktopNotificationChannel::serverReadsMarkup() {
    if (_readsMarkup) {
        return *_readsMarkup;
    }
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Only reached with a bus, because deliver, the sole caller, returns early without one.
    int result = sd_bus_call_method(_bus->get(), kServiceName, kPath, kInterface, "GetCapabilities",
                                    &callError, &reply, "");
    bool markup = false;
    if (result >= 0) {
        char** capabilities = nullptr;
        result = sd_bus_message_read_strv(reply, &capabilities);
        for (char** entry = capabilities; entry != nullptr && *entry != nullptr; ++entry) {
            markup = markup || std::strcmp(*entry, "body-markup") == 0;
            std::free(*entry);
        }
        std::free(capabilities);
    }
    sd_bus_error_free(&callError);
    sd_bus_message_unref(reply);
    // Unknown counts as markup: escaped text shows right on a server that reads markup, and the
    // characters in question are rare in reminders.
    _readsMarkup = result < 0 || markup;
    return *_readsMarkup;
}

// '&' is escaped too, so text that already holds an entity shows literally: "a<b & c" becomes
// "a&lt;b &amp; c".
std::string DesktopNotificationChannel::escapedForMarkup(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void DesktopNotificationChannel::deliver(const std::string& text) {
    if (!_bus) {
        log("Notifications: no session bus for \"%s\"", text.c_str());
        return;
    }
    const std::string body = serverReadsMarkup() ? escapedForMarkup(text) : text;
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // The arguments follow the signature: the application name, replaces id 0 for a new
    // notification, no icon, the application name again as summary, the text as body, empty action
    // and hint lists, and the expiry.
    const int result = sd_bus_call_method(_bus->get(), kServiceName, kPath, kInterface, "Notify", &callError,
                                          &reply, "susssasa{sv}i", kAppName, 0u, "", kAppName, body.c_str(),
                                          0, 0, kServerDecidesExpiry);
    if (result < 0) {
        // A refused notification is only logged, and nothing here sends it again.
        log("Notifications: the notification server refused \"%s\": %s", text.c_str(),
            SessionBus::describe(callError, result).c_str());
    }
    sd_bus_error_free(&callError);
    sd_bus_message_unref(reply);
}

} // namespace kovra
