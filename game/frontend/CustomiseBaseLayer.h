// The base of every front-end page but the title and mode pages: a framed store window right of the
// preview figure, a paged grid of nine item tiles, a back button, a page counter with arrows, and one
// action button whose meaning follows the selected item (buy, equip, unequip, play).
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Layer.h"
#include "game/shell/ItemCatalogue.h"

#include <functional>
#include <new>
#include <string>
#include <vector>

class AppDelegate;
class DoubleLabel;
class FrontEndScene;
class ShootButton;
class StoreItem;

namespace kovra {
class CallFunc;
class Sprite;
namespace skel {
class SkeletonAnimation;
}
} // namespace kovra

// Built by the front end's page switch with the front end as parent, and removed by the next switch.
// Pages that show no grid hide what they do not use. While the front end has a change pending, tiles,
// arrows and the action button take no touches; a popup the page queued acts only while the page is
// still shown. Main thread only.
class CustomiseBaseLayer : public kovra::Layer {
public:
    // A page of the class, built with its parent (autoreleased); null when it cannot be built.
    template <class Page> static Page* createWithParent(kovra::Node* parent);

    // Builds the window, grid, back button, counter, arrows and tiles; false only when the layer
    // cannot be made.
    virtual bool initWithParent(kovra::Node* parent);
    // After an item was bought with coins, with the item as bought.
    virtual void successfulPurchase(StoreItemData item);
    // An item was selected on a tile (equip false), or is to be worn (equip true): it is put on the
    // preview figure, and worn ones are recorded in the outfit (not weapons).
    virtual void receivedTouchOnItem(int itemIndex, int category, bool equip);
    // The action button's mode for the selected tile (null when no item of this page is selected).
    virtual void assignBuyLabel(StoreItem* tile);
    virtual void pressedBuyButton();
    // To the back button's page.
    virtual void goBack();
    // The back key: goBack.
    void onKeyReleased(kovra::EventKeyboard::KeyCode keyCode, kovra::Event* event) override;

    // Rebuilds the action button for a mode (nothing when the mode stays).
    void setBuyMode(int mode);
    // Marks the items of awarded bits as new, consuming their new-item masks in the save.
    void checkNewItems();
    // Fills the tiles from the current page of items, then the action button and the counter.
    void updateStoreGrid();
    // On the weapon pages: the play button plays, then pulses.
    void setPlayPulse();
    // The title beside the page's icon over the window; its face takes the overlay colour lightened
    // as far as it needs to read on the backdrop.
    void addHeader(const std::string& title, const std::string& iconName, kovra::Color3B overlayColour,
                   kovra::Color3B mainColour);
    // A caption under the button; the fourth argument is not used.
    void addButtonLabel(const std::string& text, kovra::skel::SkeletonAnimation* button, float height, float,
                        kovra::Color3B overlayColour, kovra::Color3B mainColour, int opacity);
    void setStoreWindowColour(kovra::Color3B colour);
    void removeNewLabels();
    // The coin purchase of the item, or wearing it when it is owned already.
    void buyItem(int itemIndex);

    // Whether touches on tiles, arrows and the action button count: not while the front end is about
    // to change page.
    bool acceptsTouches() const;
    // Whether this is the page the front end shows.
    bool isShownPage() const;

    kovra::Size visibleSize;
    AppDelegate* app = nullptr;
    int pageState = 4;
    float panelHeight = 0.0f;
    float windowLeft = 0.0f;
    float windowRight = 0.0f;
    float windowCentreX = 0.0f;
    float windowTop = 0.0f;
    float windowBottom = 0.0f;
    float windowCentreY = 0.0f;
    float windowHeight = 0.0f;
    float windowWidth = 0.0f;
    int itemsPerPage = 9;
    int pageIndex = 0;
    int lastPage = 1;
    DoubleLabel* pageLabel = nullptr;
    FrontEndScene* frontEnd = nullptr;
    ShootButton* backButton = nullptr;
    ShootButton* arrowRight = nullptr; // tag 0
    ShootButton* arrowLeft = nullptr;  // tag 1
    kovra::Sprite* cornerBottomRight = nullptr;
    kovra::Sprite* cornerTopLeft = nullptr; // its colour is the window's
    DoubleLabel* headerLabel = nullptr;
    kovra::Sprite* headerIcon = nullptr;
    ShootButton* buyButton = nullptr; // tag 2; null when its skeleton cannot be read
    int buyMode = 0;
    std::vector<kovra::Sprite*> windowPieces;
    std::vector<kovra::Vec2> gridPositions;
    std::vector<StoreItemData> items;
    std::vector<StoreItem*> tiles;
    int selectedIndex = -1;

protected:
    CustomiseBaseLayer() = default;

    // The buy question under the title; OK buys the item if it is still on the page.
    void confirmPurchase(const StoreItemData& item, const std::string& title);

    // The popups' tint: the window's colour, the weapon pages' own on theirs.
    kovra::Color3B popupTint() const;
    // A popup callback that keeps the page alive and runs only while the page is still shown.
    kovra::CallFunc* whileShown(std::function<void(CustomiseBaseLayer&)> action);
    // The back button's listener: a hit (by its circle, or by its shadow's with useShadowCircle) plays
    // the shot and asks for the back button's page.
    void listenToBackButton(bool useShadowCircle);
    // The tiles shown, all of them.
    void showTiles();

private:
    // ---- Building ----
    void buildWindow();
    kovra::Sprite* addWindowPiece(int row, int column, int columns, kovra::Vec2 position, kovra::Vec2 scale);
    void computeWindowBounds(int columns);
    void addGridPositions();
    void addBackButton();
    void addPageCounter();
    void addArrows();
    void addTiles();

    // ---- Touches ----
    bool arrowTouched(kovra::Touch* touch, kovra::Event* event);
    bool actionTouched(kovra::Touch* touch, kovra::Event* event);
    bool backTouched(kovra::Touch* touch, kovra::Event* event, bool useShadowCircle);

    // ---- Acting ----
    // Takes the item off the figure and out of the outfit (clothing only).
    void unequip(const StoreItemData& item);
    void refusePurchase(const StoreItemData& item);
    // The items-bought count and its achievements (not on the weapon and free-coins pages).
    void countPurchase();
    void announcePurchase(const StoreItemData& item);
    // Wears the item, saves the outfit when worn, and refreshes the coin counter.
    void wearAfterPurchase(const StoreItemData& item, bool equip);
    void playSelectSound();
    kovra::skel::SkeletonAnimation* previewFigure() const;
};

template <class Page> Page* CustomiseBaseLayer::createWithParent(kovra::Node* parent) {
    auto* page = new (std::nothrow) Page();
    if (page != nullptr && page->initWithParent(parent)) {
        page->autorelease();
        return page;
    }
    delete page;
    return nullptr;
}
