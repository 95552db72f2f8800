// One tile of a store page's grid: the item's icon, its price behind a coin, the "equipped" and
// "selected" frames, a blinking "new" mark, and a copy of the item's catalogue values.
#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Sprite.h"

#include <string>

struct StoreItemData;

namespace kovra {
class Event;
class Label;
class Touch;
} // namespace kovra

// A tap on a visible tile selects its item on the page that holds it (a CustomiseBaseLayer), unless
// the front end is about to change page. Main thread only.
class StoreItem : public kovra::Sprite {
public:
    // The "iconBorder.png" frame with its parts, showing a placeholder icon and "100C"; null when a
    // part's frame or the price font is missing (logged).
    static StoreItem* create();
    bool init() override;

    // The item's values, icon and price: "C  " and the price text behind the coin for an item not
    // owned, nothing for an owned one; a tile whose price is text shows the text as it is.
    void fill(const StoreItemData& item);
    // The blinking mark (5 s, 5 blinks, then gone), or none.
    void showNewMark(bool shown);

    // The tile and its selected frame; the colour is kept in tileColour.
    void setColor(const kovra::Color3B& color) override;
    // A tile shows no frame animations.
    void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) override;
    // Registers the tile's swallowing touch listener.
    void addEvents();

    bool isOwned() const { return (ownedBit & ownedMask) != 0; }

    kovra::Label* priceLabel = nullptr;
    kovra::Sprite* newTag = nullptr; // null when none
    kovra::Sprite* icon = nullptr;
    kovra::Color3B tileColour;
    kovra::Sprite* coinIcon = nullptr;
    kovra::Sprite* equippedMark = nullptr;
    kovra::Sprite* selectedMark = nullptr;
    int price = 100;
    int itemIndex = 0;
    int ownedBit = 0;
    int ownedMask = 0;
    int category = 0;
    bool priceIsText = false; // the free-coins page's tiles show their text as it is
    std::string priceText;

private:
    StoreItem() = default;

    // A part from the sheet at the backing's place; null when its frame is missing.
    kovra::Sprite* addPart(const char* frame, int z);
    // The price drawn at its own size, or larger where its capitals would stand under the least a
    // player reads (FontCapitals.h).
    void fitPriceToReadable();
    // The coin over the price's first character.
    void placeCoinIcon();
    bool touchBegan(kovra::Touch* touch, kovra::Event* event);
};
