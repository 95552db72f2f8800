// Advertising as house advertisements: the game's own clip and card on the overlay, no network and no
// identifiers.
#pragma once

#include "game/shell/AdService.h"

#include <memory>
#include <set>

namespace kovra {

// Each rewarded-video provider is a HouseVideo and reports in its own client's terms: provider 0
// completed (skipped when closed early) and then hidden; provider 1 its reward at the clip's end, while
// the clip still shows; provider 2 completed (only when watched to the end) and then dismissed. The
// interstitial is a HouseInterstitial, loaded again after each dismissal. Only one shows at a time.
class HouseAdService : public AdService {
public:
    HouseAdService(std::set<int> videoProviders, float videoSeconds);
    ~HouseAdService() override;

    void setListener(Listener listener) override;
    bool isReady(AdSlot slot) override;
    // The house clip serves every zone; the zone asked for is logged.
    void setZone(AdSlot slot, std::string_view zone) override;
    bool show(AdSlot slot, std::uint64_t offerToken) override;
    void loadInterstitial() override;

private:
    struct State;

    bool showVideo(AdSlot slot, std::uint64_t offerToken);
    bool showInterstitial(std::uint64_t offerToken);

    std::set<int> _providers;
    float _videoSeconds;
    std::shared_ptr<State> _state; // shared with the views' reports, which may come after this is gone
};

} // namespace kovra
