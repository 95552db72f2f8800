// The logo's size and place.
#include "game/frontend/FrontEndLogo.h"

#include "engine/scene/Sprite.h"
#include "game/shell/ScreenShape.h"

namespace {

constexpr const char* kLogoFrame = "logo.png";
constexpr float kLogoRightInset = 0.6f; // logo widths from the right edge to its centre
constexpr float kLogoHeightOfScreen = 0.66f;

} // namespace

// 4:3 is checked before wide. On a 1000-high screen the logo is 235, 300 or 260 high.
float logoHeightShare(float screenAspect) {
    if (isFourThreeScreen(screenAspect)) {
        return 0.235f;
    }
    return isWideScreen(screenAspect) ? 0.3f : 0.26f;
}

kovra::Sprite* makeLogo(float screenAspect, const kovra::Size& visibleSize) {
    kovra::Sprite* logo = kovra::Sprite::createWithSpriteFrameName(kLogoFrame);
    if (logo == nullptr) {
        return nullptr;
    }
    const float height = logo->getContentSize().height;
    if (height > 0.0f) {
        // A zero content height leaves the sprite at its created scale.
        logo->setScale(logoHeightShare(screenAspect) * visibleSize.height / height);
    }
    // The width is read after scaling, so the logo's right 0.1 of its width stays clear of the
    // edge; its centre sits at 0.66 of the height.
    logo->setPosition(visibleSize.width - kLogoRightInset * logo->getBoundingBox().size.width,
                      kLogoHeightOfScreen * visibleSize.height);
    return logo;
}
