// House advertisements: readiness, showing, and the reports in each client's order.
#include "app/native/HouseAdService.h"

#include "app/native/overlay/HouseInterstitial.h"
#include "app/native/overlay/HouseVideo.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace kovra {

// Shared between the service and the overlay views' callbacks, which hold it only weakly. While
// showing is true every slot reads as not ready, so only one view is up at a time.
// interstitialLoaded starts true and turns false when the card is shown, staying false until
// loadInterstitial.
struct HouseAdService::State {
    Listener listener;
    bool showing = false;
    bool interstitialLoaded = true;

    // Every report reaches the listener through the main-thread queue.
    static void report(const std::weak_ptr<State>& state, AdEvent event) {
        // The listener runs later, on the main thread. If the service and its state are gone by
        // then, the lock fails and the report is dropped.
        MainThreadQueue::shared().post([state, event] {
            const std::shared_ptr<State> alive = state.lock();
            if (alive && alive->listener) {
                alive->listener(event);
            }
        });
    }
};

HouseAdService::HouseAdService(std::set<int> videoProviders, float videoSeconds)
    : _providers(std::move(videoProviders)), _videoSeconds(videoSeconds), _state(std::make_shared<State>()) {}

HouseAdService::~HouseAdService() = default;

void HouseAdService::setListener(Listener listener) {
    _state->listener = std::move(listener);
}

bool HouseAdService::isReady(AdSlot slot) {
    // A second show while a view is up is refused here, since show checks isReady first.
    if (_state->showing) {
        return false;
    }
    switch (slot) {
    case AdSlot::Interstitial:
        return _state->interstitialLoaded;
    case AdSlot::Video0:
        // A video slot is ready only when its index was in the set given to the constructor; with
        // {0, 2}, Video1 is never ready.
        return _providers.count(0) != 0;
    case AdSlot::Video1:
        return _providers.count(1) != 0;
    case AdSlot::Video2:
        return _providers.count(2) != 0;
    }
    // Reached only for a value outside the listed slots.
    return false;
}

void HouseAdService::setZone(AdSlot, std::string_view zone) {
    log("House advertising: the zone %.*s is asked for; the house clip serves every zone",
        static_cast<int>(zone.size()), zone.data());
}

bool HouseAdService::show(AdSlot slot, std::uint64_t offerToken) {
    if (!isReady(slot)) {
        return false;
    }
    return slot == AdSlot::Interstitial ? showInterstitial(offerToken) : showVideo(slot, offerToken);
}

void HouseAdService::loadInterstitial() {
    _state->interstitialLoaded = true;
}

bool HouseAdService::showVideo(AdSlot slot, std::uint64_t offerToken) {
    SystemOverlayHost* host = SystemOverlayHost::shared();
    const std::weak_ptr<State> state = _state;
    // Every report carries the slot shown and the caller's offer token; skipped defaults to false.
    const auto event = [slot, offerToken](AdEvent::Kind kind, bool skipped = false) {
        return AdEvent{kind, slot, skipped, offerToken};
    };
    // Only provider 1 reports at the clip's end, before it is closed.
    auto finished = [state, slot, event] {
        if (slot == AdSlot::Video1) {
            State::report(state, event(AdEvent::Kind::RewardGranted));
        }
    };
    // showing is cleared before any report is queued. Video0 reports completed, skipped when not
    // watched, then hidden. Video2 reports completed only if watched, then hidden. Video1 reports
    // nothing on close.
    auto closed = [state, slot, event](bool watched) {
        if (const std::shared_ptr<State> alive = state.lock()) {
            alive->showing = false;
        }
        if (slot == AdSlot::Video0) {
            State::report(state, event(AdEvent::Kind::VideoCompleted, !watched));
        } else if (slot == AdSlot::Video2 && watched) {
            State::report(state, event(AdEvent::Kind::VideoCompleted));
        }
        if (slot != AdSlot::Video1) {
            State::report(state, event(AdEvent::Kind::VideoHidden));
        }
    };
    // The view is created before the host is checked. On either null the call returns false and
    // showing stays unset.
    HouseVideo* video = HouseVideo::create(_videoSeconds, std::move(finished), std::move(closed));
    if (host == nullptr || video == nullptr) {
        return false;
    }
    _state->showing = true;
    host->present(video);
    return true;
}

bool HouseAdService::showInterstitial(std::uint64_t offerToken) {
    SystemOverlayHost* host = SystemOverlayHost::shared();
    const std::weak_ptr<State> state = _state;
    // Dismissal clears showing and reports, but leaves the interstitial unloaded.
    HouseInterstitial* card = HouseInterstitial::create([state, offerToken] {
        if (const std::shared_ptr<State> alive = state.lock()) {
            alive->showing = false;
        }
        State::report(state,
                      AdEvent{AdEvent::Kind::InterstitialDismissed, AdSlot::Interstitial, false, offerToken});
    });
    if (host == nullptr || card == nullptr) {
        return false;
    }
    _state->showing = true;
    // Interstitial stays not ready until loadInterstitial is called again.
    _state->interstitialLoaded = false;
    host->present(card);
    return true;
}

} // namespace kovra
