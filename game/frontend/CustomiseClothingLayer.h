// The six clothing pages of the store: one category of the catalogue each, in the paged grid where the
// player previews items on the figure, buys them with coins and equips or unequips them.
#pragma once

#include "game/frontend/CustomiseBaseLayer.h"
#include "game/shell/FrontEndStates.h"

#include <vector>

// How one clothing page differs from the others.
struct ClothingPage {
    int state;
    const char* analyticsScreen;
    std::vector<StoreItemData> AppDelegate::*table; // copied when the page is built
    const char* title;
    const char* headerIcon;
};

// The page of a clothing state (5 to 10); null for any other state.
const ClothingPage* clothingPage(int state);

// Everything but the page's table, title and header is the base's. Back leads to the store's home.
class CustomiseClothingLayer : public CustomiseBaseLayer {
public:
    bool initWithParent(kovra::Node* parent) override;

protected:
    explicit CustomiseClothingLayer(int state) : _page(clothingPage(state)) {}

private:
    const ClothingPage* _page;
};

// One clothing page by its state, so that each page has its class name.
template <int State> class CustomiseClothingPage : public CustomiseClothingLayer {
public:
    CustomiseClothingPage() : CustomiseClothingLayer(State) {}
};

using CustomiseHairLayer = CustomiseClothingPage<kStateCustomiseHair>;
using CustomiseHatsLayer = CustomiseClothingPage<kStateCustomiseHats>;
using CustomiseTorsoLayer = CustomiseClothingPage<kStateCustomiseTorso>;
using CustomiseShoesLayer = CustomiseClothingPage<kStateCustomiseShoes>;
using CustomiseGlassesLayer = CustomiseClothingPage<kStateCustomiseGlasses>;
using CustomiseFaceLayer = CustomiseClothingPage<kStateCustomiseFace>;
