// The store tile.
#include "game/frontend/StoreItem.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "game/frontend/CustomiseBaseLayer.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/ButtonWordCapitals.h"
#include "game/shell/CoinOverLetter.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/ItemCatalogue.h"

#include <algorithm>
#include <new>
#include <string>

using namespace kovra;

namespace {

constexpr const char* kBorderFrame = "iconBorder.png";
constexpr const char* kBackingFrame = "iconBacking.png";
constexpr const char* kEquippedFrame = "itemEquipped.png";
constexpr const char* kSelectedFrame = "itemSelected.png";
constexpr const char* kPlaceholderIcon = "face/ICONFACEfangs.png";
constexpr const char* kItemCoinFrame = "storeCoin.png";
constexpr const char* kPriceFont = "pricefontCurrencies.fnt";
constexpr const char* kFirstPrice = "100C";
constexpr const char* kPricePrefix = "C  ";
constexpr float kCoinHeight = 1.15f; // of the price's first character
// The price hangs this share of the tile's height under it, clear of the tile's edge, which would
// show between its digits: its letters, about a fifth of the tile's height, keep a third of their
// height from the edge, as a text keeps from a picture beside it, wherever the font leaves no room
// over them.
constexpr float kPriceDrop = 0.08f;
constexpr float kNewMarkScale = 0.8f;
constexpr float kNewMarkX = 0.5f; // of the tile's width
constexpr float kNewMarkY = 0.8f; // of its height
constexpr float kNewMarkSeconds = 5.0f;
constexpr unsigned kNewMarkBlinks = 5;
constexpr int kNewMarkDepth = 10;

} // namespace

StoreItem* StoreItem::create() {
    auto* tile = new (std::nothrow) StoreItem();
    if (tile != nullptr && tile->init()) {
        tile->autorelease();
        return tile;
    }
    delete tile;
    return nullptr;
}

bool StoreItem::init() {
    if (!initWithSpriteFrameName(kBorderFrame)) {
        return false;
    }
    const Sprite* backing = addPart(kBackingFrame, -2);
    equippedMark = addPart(kEquippedFrame, 3);
    selectedMark = addPart(kSelectedFrame, 3);
    icon = addPart(kPlaceholderIcon, -1);
    coinIcon = addPart(kItemCoinFrame, 4);
    priceLabel = Label::createWithBMFont(kPriceFont, kFirstPrice, TextHAlignment::LEFT);
    if (backing == nullptr || equippedMark == nullptr || selectedMark == nullptr || icon == nullptr ||
        coinIcon == nullptr || priceLabel == nullptr) {
        log("StoreItem: a part of the tile is missing; no tile is made");
        return false;
    }
    equippedMark->setVisible(false);
    selectedMark->setVisible(false);
    coinIcon->setVisible(false);
    priceLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    priceLabel->setPosition(getContentSize().width / 2, -kPriceDrop * getContentSize().height);
    addChild(priceLabel, 4);
    addEvents();
    setColor(kStoreWindowColour);
    return true;
}

Sprite* StoreItem::addPart(const char* frame, int z) {
    Sprite* part = Sprite::createWithSpriteFrameName(frame);
    if (part != nullptr) {
        part->setPosition(getContentSize().width / 2, getContentSize().height / 2);
        addChild(part, z);
    }
    return part;
}

// ---- Showing an item ----

void StoreItem::fill(const StoreItemData& item) {
    icon->setSpriteFrame(item.iconPath);
    price = item.price;
    itemIndex = item.itemIndex;
    ownedBit = static_cast<int>(item.ownedBit);
    ownedMask = static_cast<int>(item.ownedMask);
    category = item.category;
    priceText = item.priceText;
    if (priceIsText) {
        priceLabel->setString(priceText);
        fitPriceToReadable();
        return;
    }
    const bool forSale = !isOwned();
    priceLabel->setVisible(forSale);
    coinIcon->setVisible(forSale);
    if (forSale) {
        priceLabel->setString(kPricePrefix + priceText);
        fitPriceToReadable();
        placeCoinIcon();
    }
}

// The tile's scale, small on a small screen, would draw its price smaller than a player reads. A larger
// price hangs lower, its letters as far from the tile's edge for their height.
void StoreItem::fitPriceToReadable() {
    priceLabel->setScale(1.0f);
    const float scale = std::max(1.0f, factorToLeastCapitals(capitalPixels(priceLabel)));
    priceLabel->setScale(scale);
    priceLabel->setPositionY(-kPriceDrop * scale * getContentSize().height);
}

void StoreItem::placeCoinIcon() {
    Sprite* letter = priceLabel->getLetter(0);
    if (letter == nullptr) {
        coinIcon->setVisible(false);
        return;
    }
    coverLetterWithCoin(coinIcon, priceLabel, 0);
    const float height = coinIcon->getContentSize().height;
    if (height > 0.0f) {
        coinIcon->setScale(kCoinHeight * priceLabel->getScaleY() * letter->getBoundingBox().size.height /
                           height);
    }
}

void StoreItem::showNewMark(bool shown) {
    if (newTag != nullptr) {
        newTag->removeFromParentAndCleanup(true);
        newTag = nullptr;
    }
    if (!shown) {
        return;
    }
    newTag = Sprite::createWithSpriteFrameName(std::string(kNewBadgeFrame));
    if (newTag == nullptr) {
        return;
    }
    newTag->setPosition(kNewMarkX * getContentSize().width, kNewMarkY * getContentSize().height);
    addChild(newTag, kNewMarkDepth);
    newTag->setScale(kNewMarkScale);
    // The tile's scale, small on a small screen, would draw its word smaller than a player reads.
    newTag->setScale(kNewMarkScale * std::max(1.0f, readableFactor(newTag, kNewBadgeFrame)));
    newTag->runAction(Sequence::create(Blink::create(kNewMarkSeconds, kNewMarkBlinks), Hide::create()));
}

void StoreItem::setColor(const Color3B& color) {
    Sprite::setColor(color);
    if (selectedMark != nullptr) {
        selectedMark->setColor(color);
    }
    tileColour = color;
}

void StoreItem::setDisplayFrameWithAnimationName(const std::string&, ssize_t) {}

// ---- Touches ----

void StoreItem::addEvents() {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return touchBegan(touch, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

bool StoreItem::touchBegan(Touch* touch, Event*) {
    auto* page = dynamic_cast<CustomiseBaseLayer*>(getParent());
    if (page == nullptr || !isVisible() || !page->acceptsTouches() ||
        !getBoundingBox().containsPoint(page->convertToNodeSpace(touch->getLocation()))) {
        return false;
    }
    page->receivedTouchOnItem(itemIndex, category, false);
    return true;
}
