// The scriptable platform services.
#include "tests/support/FakePlatform.h"

#include "engine/core/MainThreadQueue.h"

namespace kovra::test {

// ---- FakeHttpFetch ----

void FakeHttpFetch::get(const std::string& url, Completion completion) {
    // Every URL stays listed even after it is answered; completions wait first in, first out.
    _urls.push_back(url);
    _pending.push_back(std::move(completion));
}

// An answer is always a success with status 200.
void FakeHttpFetch::answer(const std::string& body) {
    HttpResult result;
    result.ok = true;
    result.status = 200;
    result.body = body;
    complete(std::move(result));
}

// A failure sets only the error; ok and status keep the HttpResult defaults.
void FakeHttpFetch::fail(const std::string& error) {
    HttpResult result;
    result.error = error;
    complete(std::move(result));
}

void FakeHttpFetch::complete(HttpResult result) {
    // With nothing waiting, answer and fail do nothing and record no test failure.
    if (_pending.empty()) {
        return;
    }
    Completion completion = std::move(_pending.front());
    _pending.pop_front();
    // The oldest completion runs at the next drain of the main-thread queue, not here.
    MainThreadQueue::shared().post(
        [completion = std::move(completion), result = std::move(result)] { completion(result); });
}

// ---- FakeAdService ----

bool FakeAdService::show(AdSlot slot, std::uint64_t offerToken) {
    // A slot that is not ready is refused and not recorded.
    if (!isReady(slot)) {
        return false;
    }
    const auto zone = _zones.find(slot);
    // The zone is the one last given by setZone, or empty if none was given.
    shows.push_back({slot, offerToken, zone != _zones.end() ? zone->second : std::string()});
    return true;
}

void FakeAdService::setReady(AdSlot slot, bool ready) {
    if (ready) {
        _ready.insert(slot);
    } else {
        _ready.erase(slot);
    }
}

void FakeAdService::emit(AdEvent event) {
    // The listener is read when the task runs, so a listener set after emit but before the drain
    // still gets the event.
    MainThreadQueue::shared().post([this, event] {
        if (_listener) {
            _listener(event);
        }
    });
}

// ---- RecordingAnalytics ----

void RecordingAnalytics::event(std::string_view category, std::string_view action, std::string_view label,
                               int value) {
    lines.push_back("event " + std::string(category) + "/" + std::string(action) + "/" + std::string(label) +
                    "/" + std::to_string(value));
}

void RecordingAnalytics::screen(std::string_view name) {
    lines.push_back("screen " + std::string(name));
}

// ---- FakeNotifications ----

void FakeNotifications::checkPermission(PermissionAnswer answer) {
    ++permissionChecks;
    // allowed is copied when the check is made; changing it later does not alter the posted
    // answer.
    MainThreadQueue::shared().post([answer = std::move(answer), granted = allowed] { answer(granted); });
}

void FakeNotifications::requestPermission(PermissionAnswer answer) {
    ++permissionRequests;
    MainThreadQueue::shared().post([answer = std::move(answer), granted = allowed] { answer(granted); });
}

void FakeNotifications::schedule(const std::vector<Reminder>& reminders) {
    // Schedules accumulate, so scheduling the same reminder twice keeps both copies.
    scheduled.insert(scheduled.end(), reminders.begin(), reminders.end());
}

void FakeNotifications::cancelAll() {
    ++cancels;
    scheduled.clear();
}

void FakeNotifications::deliverAll() {
    // Each reminder is posted as its own task, and the listener is read when that task runs.
    for (const Reminder& reminder : scheduled) {
        MainThreadQueue::shared().post([this, reminder] {
            if (_listener) {
                _listener(reminder);
            }
        });
    }
    // The list is emptied at once, so hasPending is already false before any delivery runs.
    scheduled.clear();
}

} // namespace kovra::test
