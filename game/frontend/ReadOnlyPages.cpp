// The statistics and credits pages.
#include "game/frontend/ReadOnlyPages.h"

#include "engine/core/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/assets/PaintedWordsRecord.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/ShootButton.h"

#include <string>

using namespace kovra;

namespace {

constexpr Color3B kStatsTextColour{245, 114, 42};
constexpr float kStatsTextHeight = 0.85f;  // corner-piece heights
constexpr float kValueDrop = 0.05f;        // corner-piece heights below the caption
constexpr float kWideMinimumAspect = 1.7f; // from here to the maximum, both included, the columns
constexpr float kWideMaximumAspect = 1.8f; // stand further inwards
// The columns' inset from the window's sides, in corner-piece widths; the border takes a fifth of a
// piece, and the rows keep about their own height from it.
constexpr float kColumnInset = 0.75f;
constexpr float kWideColumnInset = 1.5f;
constexpr float kRowGap = 0.5f; // corner-piece heights at least between caption and value
constexpr int kTextDepth = 10;
constexpr float kCreditsHeight = 0.8f; // of the window's inner height
constexpr int kPictureDepth = 10;

int storedInteger(const char* key) {
    return UserDefault::getInstance()->getIntegerForKey(key, 0);
}

DoubleLabel* makeStatsLabel(const std::string& text, Vec2 anchor, TextHAlignment alignment) {
    DoubleLabel* label = DoubleLabel::create();
    if (label == nullptr || !label->setup("mainFont.fnt", "mainFontOverlay.fnt")) {
        return nullptr;
    }
    label->setAnchorPoint(anchor);
    label->mainLabel->setAlignment(alignment);
    label->overlayLabel->setAlignment(alignment);
    label->setColor(kStatsTextColour);
    label->setString(text);
    label->setVisible(true);
    return label;
}

// A long value on a narrow window would run into its caption: both shrink together until they fit,
// with half a corner-piece height between them; less, and their outlines touch.
void fitBetween(DoubleLabel* caption, DoubleLabel* value, float width) {
    const float needed = caption->getBoundingBox().size.width + value->getBoundingBox().size.width;
    if (needed > width && width > 0.0f) {
        const float scale = caption->getScaleX() * width / needed;
        caption->setScale(scale);
        value->setScale(scale);
    }
}

} // namespace

std::array<StatsRow, kStatsRowCount> readStatsRows() {
    const int misses = storedInteger("l4");
    return {{
        {"Enemies Killed:", storedInteger("l1")},
        {"Games Played:", storedInteger("l2")},
        {"Online Games:", storedInteger("l3")},
        {"Deaths (Misses):", misses},
        {"Deaths (Total):", static_cast<std::int64_t>(misses) + storedInteger("l5")},
        {"Coins Earned:", storedInteger("l6")},
    }};
}

// ---- Shared set-up ----

bool ReadOnlyPageLayer::initReadOnlyPage(Node* parent, const PageLook& look) {
    if (!CustomiseBaseLayer::initWithParent(parent)) {
        return false;
    }
    pageState = look.state;
    FrontEndServices::setAnalyticsScreen(look.analyticsScreen);
    if (frontEnd != nullptr) {
        frontEnd->coinsLabel->setVisible(false);
        if (frontEnd->coinIcon != nullptr) {
            frontEnd->coinIcon->setVisible(false);
        }
    }
    updateStoreGrid(); // no items: every tile hidden
    setStoreWindowColour(kSettingsWindowColour);
    addHeader(look.title, look.headerIcon, kSettingsWindowColour, kSettingsHeaderMain);
    if (backButton != nullptr) {
        backButton->setTag(kStateSettings);
    }
    listenToBackButton(false);
    return true;
}

// ---- Statistics ----

bool StatsLayer::initWithParent(Node* parent) {
    if (!initReadOnlyPage(parent, {kStateStats, "Stats", "STATS", "stats"})) {
        return false;
    }
    addRows();
    return true;
}

void StatsLayer::addRows() {
    if (cornerBottomRight == nullptr) {
        return; // no window to lay the rows out in (logged by the base)
    }
    const Size corner = cornerBottomRight->getBoundingBox().size;
    const bool wide = app->screenAspect >= kWideMinimumAspect && app->screenAspect <= kWideMaximumAspect;
    const float inset = (wide ? kWideColumnInset : kColumnInset) * corner.width;
    const float leftX = windowLeft + inset;
    const float rightX = windowRight - inset;
    const float top = windowTop - 0.5f * corner.height;
    const float bottom = windowBottom + 0.5f * corner.height;
    const float step = (top - bottom) / static_cast<float>(kStatsRowCount);
    const std::array<StatsRow, kStatsRowCount> rows = readStatsRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DoubleLabel* caption =
            makeStatsLabel(std::string(rows[i].caption), Vec2::ANCHOR_TOP_LEFT, TextHAlignment::LEFT);
        DoubleLabel* value =
            makeStatsLabel(std::to_string(rows[i].value), Vec2::ANCHOR_TOP_RIGHT, TextHAlignment::RIGHT);
        if (caption == nullptr || value == nullptr) {
            continue;
        }
        const float textHeight = caption->getContentSize().height;
        caption->setScale(textHeight > 0.0f ? kStatsTextHeight * corner.height / textHeight : 1.0f);
        value->setScale(caption->getScaleX());
        fitBetween(caption, value, rightX - leftX - kRowGap * corner.height);
        caption->setPosition(leftX, top - static_cast<float>(i) * step);
        value->setPosition(rightX, caption->getPositionY() - kValueDrop * corner.height);
        addChild(caption, kTextDepth);
        addChild(value, kTextDepth);
        captionLabels[i] = caption;
        valueLabels[i] = value;
    }
}

// ---- Credits ----

bool CreditsLayer::initWithParent(Node* parent) {
    if (!initReadOnlyPage(parent, {kStateCredits, "Credits", "CREDITS", "settings"})) {
        return false;
    }
    picture = Sprite::create(std::string(kCreditsPicture));
    if (picture == nullptr) {
        log("CreditsLayer: %s cannot be read; the page shows no picture",
            std::string(kCreditsPicture).c_str());
        return true;
    }
    const float height = picture->getContentSize().height;
    picture->setScale(height > 0.0f ? kCreditsHeight * (windowTop - windowBottom) / height : 1.0f);
    picture->setPosition(windowCentreX, windowCentreY);
    addChild(picture, kPictureDepth);
    return true;
}
