// Scheduling, permission and delivery of reminders.
#include "app/native/desktop/LocalNotifications.h"

#include "app/native/desktop/JsonText.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/AtomicFile.h"

#include <cstdio>

namespace kovra {

// What the worker and the main thread share: the permission as last learnt and the game's listener.
struct LocalNotifications::Shared {
    // Atomic so the main thread can read it without the mutex while the worker writes it.
    std::atomic<bool> permitted{false};
    mutable std::mutex mutex;
    std::string reason;        // guarded by mutex
    DeliveryListener listener; // main thread only
};

// The worker's start and end hooks open and close the channel on the worker's own thread; the
// first job queued is this permission check, so permitted() stays false until it has run.
LocalNotifications::LocalNotifications(std::unique_ptr<NotificationChannel> channel,
                                       std::string remindersPath, WallClock clock)
    : _channel(std::move(channel)), _remindersPath(std::move(remindersPath)), _clock(std::move(clock)),
      _shared(std::make_shared<Shared>()),
      _worker([this] { _channel->start(); }, [this] { _channel->stop(); }) {
    checkPermission({});
}

LocalNotifications::~LocalNotifications() = default;

bool LocalNotifications::permitted() const {
    return _shared->permitted.load();
}

std::string LocalNotifications::unavailableReason() const {
    const std::lock_guard<std::mutex> lock(_shared->mutex);
    return _shared->reason;
}

void LocalNotifications::checkPermission(PermissionAnswer answer) {
    // The reason is emptied whenever the channel is available, so unavailableReason returns text
    // only after a check that failed.
    _worker.post([this, shared = _shared, answer = std::move(answer)] {
        std::string reason;
        const bool allowed = _channel->available(reason);
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->reason = allowed ? std::string() : reason;
        }
        shared->permitted = allowed;
        if (answer) {
            // The main-thread callback holds only a weak pointer: once this object is destroyed,
            // its worker's jobs dropped and Shared freed, the answer is skipped.
            MainThreadQueue::shared().post([alive = std::weak_ptr<Shared>(shared), answer, allowed] {
                if (alive.lock()) {
                    answer(allowed);
                }
            });
        }
    });
}

// No prompt exists on the desktop: asking is looking again.
void LocalNotifications::requestPermission(PermissionAnswer answer) {
    checkPermission(std::move(answer));
}

void LocalNotifications::setDeliveryListener(DeliveryListener listener) {
    // Stored without the mutex: the listener is read only in main-thread callbacks, so it must be
    // set on the main thread.
    _shared->listener = std::move(listener);
}

void LocalNotifications::schedule(const std::vector<Reminder>& reminders) {
    const auto now = _clock();
    for (const Reminder& reminder : reminders) {
        // Due times are wall-clock: with now at 12:00:00 and secondsFromNow 3600 the job is due at
        // 13:00:00; zero or a negative count is already due and runs at once.
        const auto when = now + std::chrono::seconds(reminder.secondsFromNow);
        // Delivery does not remove entries from _pending; only cancelAll empties it.
        _pending.emplace_back(when, reminder.text);
        // The channel delivers on the worker, then the listener hears of it on the main thread,
        // skipped if this object is gone by then.
        _worker.postAt(when, [this, shared = _shared, reminder] {
            _channel->deliver(reminder.text);
            MainThreadQueue::shared().post([alive = std::weak_ptr<Shared>(shared), reminder] {
                const std::shared_ptr<Shared> state = alive.lock();
                if (state && state->listener) {
                    state->listener(reminder);
                }
            });
        });
    }
    // The file is rewritten whole after each batch, listing every reminder scheduled since the
    // last cancelAll.
    writePending();
}

bool LocalNotifications::hasPending() const {
    // Counts the timed jobs still queued: a delivered reminder has left the queue, and permission
    // checks are posted untimed, so they never count.
    return _worker.timedCount() > 0;
}

void LocalNotifications::cancelAll() {
    _worker.dropTimed();
    _pending.clear();
    // The file may not exist; the result of remove is not checked.
    std::remove(_remindersPath.c_str());
}

void LocalNotifications::writePending() {
    std::string json = "{\"reminders\":[";
    for (std::size_t i = 0; i < _pending.size(); ++i) {
        json += (i > 0 ? "," : "") + std::string("{\"at\":\"") +
                utcTimestamp(JobThread::Clock::to_time_t(_pending[i].first)) +
                "\",\"text\":" + jsonQuoted(_pending[i].second) + "}";
    }
    // With no reminders the text is {"reminders":[]} and a newline.
    json += "]}\n";
    writeFileAtomically(_remindersPath, json.data(), json.size());
}

} // namespace kovra
