// What the game asks of advertising: whether an interstitial or a rewarded video is ready, and to show
// one. Outcomes come back as events in the advertising clients' own terms.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// The advertisements the game shows: the interstitial between scene changes, and the three rewarded-
// video providers in the order the earn-coins offer tries them.
enum class AdSlot {
    Interstitial,
    Video0, // the first rewarded-video client: completed (maybe skipped), then hidden
    Video1, // the zone client: the reward is granted while the clip plays
    Video2, // the interstitial client's rewarded video: completed, then dismissed
};

// One outcome of a shown advertisement.
struct AdEvent {
    enum class Kind {
        VideoCompleted,        // Video0 (skipped when closed early) and Video2 (watched to the end)
        VideoHidden,           // Video0 hidden, Video2 dismissed
        RewardGranted,         // Video1
        InterstitialDismissed, // the interstitial closed
    };

    Kind kind = Kind::VideoCompleted;
    AdSlot slot = AdSlot::Interstitial;
    bool skipped = false;
    std::uint64_t offerToken = 0; // the token the show was given
};

// An advertising back end. Every event reaches the listener on the main thread through the main-thread
// queue, never inside the call that caused it. Main thread only.
class AdService {
public:
    using Listener = std::function<void(const AdEvent&)>;

    virtual ~AdService() = default;

    virtual void setListener(Listener listener) = 0;
    virtual bool isReady(AdSlot slot) = 0;
    // The zone the slot's next videos come from, for a client that serves several (the first
    // rewarded-video client is given one before each show).
    virtual void setZone(AdSlot slot, std::string_view zone) = 0;
    // Starts showing; false (and no event) when the slot is not ready. The token comes back in the
    // show's events, so that a reward can be matched with the offer that led to it.
    virtual bool show(AdSlot slot, std::uint64_t offerToken) = 0;
    // Loads the next interstitial after one was dismissed.
    virtual void loadInterstitial() = 0;
};

// No advertising at all: nothing is ever ready, so the game makes no offers and changes scenes at once.
class NullAdService : public AdService {
public:
    void setListener(Listener) override {}
    bool isReady(AdSlot) override { return false; }
    void setZone(AdSlot, std::string_view) override {}
    bool show(AdSlot, std::uint64_t) override { return false; }
    void loadInterstitial() override {}
};
