// Where due reminders are shown: the desktop's notification server, a local file, or nowhere.
#pragma once

#include <memory>
#include <string>

namespace kovra {

// Every call runs on the notifications' worker thread.
class NotificationChannel {
public:
    virtual ~NotificationChannel() = default;

    // Opens what the channel needs (before any other call) and closes it (after the last).
    virtual void start() {}
    virtual void stop() {}
    // Whether alerts can be shown now; otherwise the reason, for the player.
    virtual bool available(std::string& reason) = 0;
    virtual void deliver(const std::string& text) = 0;
};

// Appends each reminder, with its time, to a file and logs it. Always available.
class FileNotificationChannel : public NotificationChannel {
public:
    explicit FileNotificationChannel(std::string path) : _path(std::move(path)) {}

    bool available(std::string&) override { return true; }
    void deliver(const std::string& text) override;

private:
    std::string _path;
};

// Never available: alerts are turned off in the settings.
class DeniedNotificationChannel : public NotificationChannel {
public:
    bool available(std::string& reason) override;
    void deliver(const std::string&) override {}
};

// The desktop's notification server when one is on the session bus, the file otherwise.
class AutoNotificationChannel : public NotificationChannel {
public:
    AutoNotificationChannel(std::unique_ptr<NotificationChannel> desktop,
                            std::unique_ptr<NotificationChannel> file)
        : _desktop(std::move(desktop)), _file(std::move(file)) {}

    void start() override;
    void stop() override;
    bool available(std::string& reason) override;
    void deliver(const std::string& text) override;

private:
    std::unique_ptr<NotificationChannel> _desktop;
    std::unique_ptr<NotificationChannel> _file;
};

} // namespace kovra
