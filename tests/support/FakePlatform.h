// Scriptable stand-ins for the platform services, for game and host tests: each records what it was
// asked and answers, through the main-thread queue, what the test tells it to.
#pragma once

#include "game/shell/AdService.h"
#include "game/shell/AnalyticsSink.h"
#include "game/shell/HttpFetch.h"
#include "game/shell/Notifications.h"
#include "game/shell/ShareSheet.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

// Puts a new fake into a service's slot (before launch, the host then leaves it) and returns it.
template <class Fake, class Service> Fake* installFake(std::unique_ptr<Service>& slot) {
    auto fake = std::make_unique<Fake>();
    Fake* installed = fake.get();
    slot = std::move(fake);
    return installed;
}

// Requests wait until the test answers them, in order.
class FakeHttpFetch : public HttpFetch {
public:
    void get(const std::string& url, Completion completion) override;

    std::size_t pending() const { return _pending.size(); }
    const std::vector<std::string>& urls() const { return _urls; }
    // Answers the oldest waiting request; the completion runs at the next drain of the queue.
    void answer(const std::string& body);
    void fail(const std::string& error = "refused");

private:
    void complete(HttpResult result);

    std::deque<Completion> _pending;
    std::vector<std::string> _urls;
};

// Readiness per slot is set by the test; shows are recorded, and their events come from the test.
class FakeAdService : public AdService {
public:
    struct Show {
        AdSlot slot;
        std::uint64_t offerToken;
        std::string zone; // the slot's zone when it was shown; empty when none was given
    };

    void setListener(Listener listener) override { _listener = std::move(listener); }
    bool isReady(AdSlot slot) override { return _ready.count(slot) != 0; }
    void setZone(AdSlot slot, std::string_view zone) override { _zones[slot] = zone; }
    bool show(AdSlot slot, std::uint64_t offerToken) override;
    void loadInterstitial() override { ++interstitialLoads; }

    void setReady(AdSlot slot, bool ready);
    // Posts the event to the listener through the main-thread queue, as a back end does.
    void emit(AdEvent event);

    std::vector<Show> shows;
    int interstitialLoads = 0;

private:
    Listener _listener;
    std::set<AdSlot> _ready;
    std::map<AdSlot, std::string> _zones;
};

class RecordingAnalytics : public AnalyticsSink {
public:
    void event(std::string_view category, std::string_view action, std::string_view label,
               int value) override;
    void screen(std::string_view name) override;

    std::vector<std::string> lines; // "event category/action/label/value", "screen name"
};

// Permission as the test sets it; reminders are kept as scheduled.
class FakeNotifications : public Notifications {
public:
    bool permitted() const override { return allowed; }
    void checkPermission(PermissionAnswer answer) override;
    void requestPermission(PermissionAnswer answer) override;
    void schedule(const std::vector<Reminder>& reminders) override;
    bool hasPending() const override { return !scheduled.empty(); }
    void cancelAll() override;
    std::string unavailableReason() const override { return allowed ? "" : "denied by the test"; }
    void setDeliveryListener(DeliveryListener listener) override { _listener = std::move(listener); }

    // Delivers every scheduled reminder now, through the queue.
    void deliverAll();

    bool allowed = true;
    int permissionChecks = 0;
    int permissionRequests = 0;
    int cancels = 0;
    std::vector<Reminder> scheduled;

private:
    DeliveryListener _listener;
};

class FakeShareSheet : public ShareSheet {
public:
    void show(const ShareRequest& request) override { requests.push_back(request); }

    std::vector<ShareRequest> requests;
};

} // namespace kovra::test
