// The clothing pages: one row of data each.
#include "game/frontend/CustomiseClothingLayer.h"

#include "game/frontend/FrontEndServices.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/ShootButton.h"

#include <array>

namespace {

// Six rows, one per clothing state; clothingPage hands out pointers into this array, so each page
// keeps only its row's address and the row lives for the whole program.
const std::array<ClothingPage, 6> kClothingPages{{
    {kStateCustomiseHair, "Store Hair", &AppDelegate::hairTable, "HAIR", "hair"},
    {kStateCustomiseHats, "Store Hats", &AppDelegate::hatsTable, "HATS", "hats"},
    {kStateCustomiseTorso, "Store Torso", &AppDelegate::torsoTable, "TORSO", "torso"},
    {kStateCustomiseShoes, "Store Shoes", &AppDelegate::shoesTable, "SHOES", "shoes"},
    {kStateCustomiseGlasses, "Store Glasses", &AppDelegate::glassesTable, "GLASSES", "glasses"},
    {kStateCustomiseFace, "Store Face", &AppDelegate::facesTable, "FACE", "face"},
}};

} // namespace

// Linear search by state, first match wins; a state with no row gives null, and initWithParent
// then returns false without running the base's init.
const ClothingPage* clothingPage(int state) {
    for (const ClothingPage& page : kClothingPages) {
        if (page.state == state) {
            return &page;
        }
    }
    return nullptr;
}

bool CustomiseClothingLayer::initWithParent(kovra::Node* parent) {
    if (_page == nullptr || !CustomiseBaseLayer::initWithParent(parent)) {
        return false;
    }
    pageState = _page->state;
    FrontEndServices::setAnalyticsScreen(_page->analyticsScreen);
    showTiles();
    // Copies the page's catalogue out of the app through the member pointer; the new-item check
    // and the grid update that follow read this copy, not the app's table.
    items = app->*_page->table;
    checkNewItems();
    updateStoreGrid();
    addHeader(_page->title, _page->headerIcon, kStoreHeaderOverlay, kStoreHeaderMain);
    if (backButton != nullptr) {
        backButton->setTag(kStateCustomiseHome);
    }
    listenToBackButton(false);
    return true;
}
