// The house interstitial card.
#include "app/native/overlay/HouseInterstitial.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayStyle.h"
#include "engine/scene/Sprite.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"

#include <algorithm>
#include <new>
#include <random>

namespace kovra {
namespace {

constexpr const char* kLogoFrame = "logo.png";
// The logo's height is capped at this share of the panel height, the item icon's at the next.
constexpr float kLogoHeightShare = 0.3f; // of the panel
constexpr float kItemHeightShare = 0.2f;

// The store rows the player could still buy, from every table (not a category's default).
std::vector<const StoreItemData*> itemsForSale(const AppDelegate& app) {
    // Skips each table's index-0 row, free rows and owned rows, walking the tables in this fixed
    // order.
    std::vector<const StoreItemData*> items;
    for (const auto* table : {&app.hatsTable, &app.hairTable, &app.torsoTable, &app.facesTable,
                              &app.glassesTable, &app.shoesTable, &app.weaponsTable}) {
        for (const StoreItemData& item : *table) {
            if (item.itemIndex != 0 && item.price > 0 && !item.isOwned()) {
                items.push_back(&item);
            }
        }
    }
    return items;
}

// The card's own draws, so that showing one never moves the game's random sequence.
std::minstd_rand& cardRandom() {
    // A single engine is kept across cards, so each card takes the next draw of this sequence.
    static std::minstd_rand random;
    return random;
}

} // namespace

HouseInterstitial* HouseInterstitial::create(std::function<void()> closed) {
    auto* view = new (std::nothrow) HouseInterstitial();
    if (view != nullptr && view->build(std::move(closed))) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool HouseInterstitial::build(std::function<void()> closed) {
    _closed = std::move(closed);
    if (!initWithTitle("KOVRA 2", overlay::kPanelTint, 0.92f, 0.92f)) {
        return false;
    }
    addText("New outfits wait in the store!");
    const Size panel = getPanelSize();
    if (Sprite* logo = Sprite::createWithSpriteFrameName(kLogoFrame)) {
        const Size size = logo->getContentSize();
        // The logo takes the smaller of two fits. For a 500x400 panel and a 200x100 logo, the
        // height fit is 120/100 = 1.2 and the width fit is 400/200 = 2, so the scale is 1.2.
        logo->setScale(
            std::min(panel.height * kLogoHeightShare / size.height, panel.width * 0.8f / size.width));
        addContent(logo, Vec2(panel.width / 2, panel.height * 0.6f));
    }
    addItemForSale();
    // CLOSE starts disabled; update enables it once kCloseDelay has passed.
    if (OverlayButton* close = addButton(kClose, [this] { cancel(); })) {
        close->setEnabled(false);
    }
    return true;
}

void HouseInterstitial::addItemForSale() {
    const AppDelegate* app = AppDelegate::get();
    // Without the app, or with nothing left to buy, the card shows only its text and logo, and
    // getItemLabel stays empty.
    const std::vector<const StoreItemData*> items =
        app != nullptr ? itemsForSale(*app) : std::vector<const StoreItemData*>();
    if (items.empty()) {
        return;
    }
    // The early return guarantees at least one item, so size() - 1 cannot wrap. The draw is
    // uniform over 0 to size() - 1, inclusive.
    const StoreItemData& item =
        *items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(cardRandom())];
    _itemLabel = item.label;
    const Size panel = getPanelSize();
    if (Sprite* icon = Sprite::createWithSpriteFrameName(item.iconPath)) {
        // The max with 1 keeps a zero-height frame from dividing by zero.
        icon->setScale(panel.height * kItemHeightShare / std::max(icon->getContentSize().height, 1.0f));
        addContent(icon, Vec2(panel.width * 0.38f, panel.height * 0.36f));
    }
    if (DoubleLabel* price = overlay::makeLabel(item.label + "\n" + item.priceText + " COINS",
                                                overlay::kTextHeight, panel.width * 0.4f)) {
        addContent(price, Vec2(panel.width * 0.62f, panel.height * 0.36f));
    }
}

void HouseInterstitial::onEnter() {
    OverlayView::onEnter();
    scheduleUpdate();
}

void HouseInterstitial::update(float dt) {
    // Once the card is closable, time stops counting and the button is left alone.
    if (canClose()) {
        return;
    }
    _elapsed += dt;
    // This enables CLOSE on the frame where the time reaches 2 seconds. With 0.5-second frames,
    // that is the fourth frame.
    if (canClose()) {
        if (OverlayButton* close = findButton(kClose)) {
            close->setEnabled(true);
        }
    }
}

void HouseInterstitial::cancel() {
    // Escape and CLOSE are both ignored before the delay. _told makes sure _closed is called only
    // once, even if cancel comes again.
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
