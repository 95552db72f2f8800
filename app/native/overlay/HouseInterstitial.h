// The house interstitial: a full-window card of the game's own art, closable after a moment.
#pragma once

#include "app/native/overlay/OverlayView.h"

#include <functional>
#include <string>

namespace kovra {

// The logo and an item of the store with its price. CLOSE (and Escape) work only after kCloseDelay, as
// an advertisement holds the screen for a moment; the closing is reported once.
class HouseInterstitial : public OverlayView {
public:
    static constexpr float kCloseDelay = 2.0f;
    static constexpr const char* kClose = "CLOSE";

    static HouseInterstitial* create(std::function<void()> closed);

    void update(float dt) override;
    void onEnter() override;
    void cancel() override;

    bool canClose() const { return _elapsed >= kCloseDelay; }
    // The store item shown; empty before the catalogue is built.
    const std::string& getItemLabel() const { return _itemLabel; }

private:
    bool build(std::function<void()> closed);
    void addItemForSale();

    std::function<void()> _closed;
    std::string _itemLabel;
    float _elapsed = 0.0f;
    bool _told = false;
};

} // namespace kovra
