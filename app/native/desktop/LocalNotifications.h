// Local notifications on Linux: reminders kept by the running game and shown through a channel when due.
#pragma once

#include "app/native/desktop/JobThread.h"
#include "app/native/desktop/NotificationChannel.h"
#include "game/shell/Notifications.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kovra {

// Reminders wait on a worker thread until their wall-clock time and are then handed to the channel;
// the game hears of each delivery on the main thread. They live as long as the game does (a closed game
// reminds nobody). The pending reminders are also written to reminders.json, for a look from outside.
// Permission is whether the channel is available, checked on the worker.
class LocalNotifications : public Notifications {
public:
    using WallClock = std::function<JobThread::Clock::time_point()>;

    LocalNotifications(std::unique_ptr<NotificationChannel> channel, std::string remindersPath,
                       WallClock clock = &JobThread::Clock::now);
    ~LocalNotifications() override;

    bool permitted() const override;
    void checkPermission(PermissionAnswer answer) override;
    void requestPermission(PermissionAnswer answer) override;
    void schedule(const std::vector<Reminder>& reminders) override;
    bool hasPending() const override;
    void cancelAll() override;
    std::string unavailableReason() const override;
    void setDeliveryListener(DeliveryListener listener) override;

private:
    struct Shared;

    void writePending();

    std::unique_ptr<NotificationChannel> _channel; // used on the worker only
    std::string _remindersPath;
    WallClock _clock;
    std::shared_ptr<Shared> _shared;
    std::vector<std::pair<JobThread::Clock::time_point, std::string>> _pending; // for reminders.json
    JobThread _worker; // last: stops before the rest goes
};

} // namespace kovra
