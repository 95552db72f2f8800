// The house interstitial card.
#include "app/native/overlay/HouseInterstitial.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayStyle.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <new>

namespace kovra {
namespace {

constexpr const char* kLogoFrame = "logo.png";
constexpr float kLogoHeightShare = 0.4f; // of the panel

} // namespace

HouseInterstitial* HouseInterstitial::create(std::function<void()> closed) {
    auto* view = new (std::nothrow) HouseInterstitial();
    if (view != nullptr && view->init(std::move(closed))) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool HouseInterstitial::init(std::function<void()> closed) {
    _closed = std::move(closed);
    if (!initWithTitle("KOVRA 2", overlay::kPanelTint, 0.92f, 0.92f)) {
        return false;
    }
    addText("New outfits wait in the store!");
    if (Sprite* logo = Sprite::createWithSpriteFrameName(kLogoFrame)) {
        const Size panel = getPanelSize();
        const Size size = logo->getContentSize();
        logo->setScale(
            std::min(panel.height * kLogoHeightShare / size.height, panel.width * 0.8f / size.width));
        addContent(logo, Vec2(panel.width / 2, panel.height * 0.45f));
    }
    if (OverlayButton* close = addButton(kClose, [this] { cancel(); })) {
        close->setEnabled(false);
    }
    return true;
}

void HouseInterstitial::onEnter() {
    OverlayView::onEnter();
    scheduleUpdate();
}

void HouseInterstitial::update(float dt) {
    if (canClose()) {
        return;
    }
    _elapsed += dt;
    if (canClose()) {
        if (OverlayButton* close = findButton(kClose)) {
            close->setEnabled(true);
        }
    }
}

void HouseInterstitial::cancel() {
    if (!canClose() || _told) {
        return;
    }
    _told = true;
    if (_closed) {
        _closed();
    }
    close();
}

} // namespace kovra
