// The house interstitial: a full-window card of the game's own art, closable after a moment.
#pragma once

#include "app/native/overlay/OverlayView.h"

#include <functional>

namespace kovra {

// The logo and a word for the store. CLOSE (and Escape) work only after kCloseDelay, as an advertisement
// holds the screen for a moment; the closing is reported once.
class HouseInterstitial : public OverlayView {
public:
    static constexpr float kCloseDelay = 2.0f;
    static constexpr const char* kClose = "CLOSE";

    static HouseInterstitial* create(std::function<void()> closed);

    void update(float dt) override;
    void onEnter() override;
    void cancel() override;

    bool canClose() const { return _elapsed >= kCloseDelay; }

private:
    bool init(std::function<void()> closed);

    std::function<void()> _closed;
    float _elapsed = 0.0f;
    bool _told = false;
};

} // namespace kovra
