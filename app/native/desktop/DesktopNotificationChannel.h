// Reminders as freedesktop desktop notifications over the session bus.
#pragma once

#include "app/native/desktop/NotificationChannel.h"

#include <memory>
#include <optional>

namespace kovra {

class SessionBus;

// Available while a notification server owns (or can be started for) org.freedesktop.Notifications on
// the session bus. The text is sent as plain text: where the server reads markup, its special
// characters are escaped, so it is never interpreted.
class DesktopNotificationChannel : public NotificationChannel {
public:
    static constexpr const char* kServiceName = "org.freedesktop.Notifications";
    static constexpr const char* kAppName = "Kovra 2";

    DesktopNotificationChannel();
    ~DesktopNotificationChannel() override;

    void start() override;
    void stop() override;
    bool available(std::string& reason) override;
    void deliver(const std::string& text) override;

    // The text with &, < and > written as markup entities.
    static std::string escapedForMarkup(const std::string& text);

private:
    bool serverReadsMarkup();

    std::unique_ptr<SessionBus> _bus;
    std::string _busError;
    std::optional<bool> _readsMarkup; // asked once per server
};

} // namespace kovra
