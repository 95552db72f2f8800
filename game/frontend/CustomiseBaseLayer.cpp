// The store page base: building the window and grid, filling and paging it, selecting, and acting on
// the selected item (buying with coins, equipping, unequipping).
#include "game/frontend/CustomiseBaseLayer.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/core/Touch.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/PageButtons.h"
#include "game/frontend/StoreItem.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/PopupContent.h"
#include "game/shell/ShootButton.h"
#include "game/shell/TextContrast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

using namespace kovra;

namespace {

// The two bitmap fonts that every DoubleLabel on the page is set up with: the main face first,
// then the overlay drawn over it.
constexpr const char* kMainFont = "mainFont.fnt";
constexpr const char* kOverlayFont = "mainFontOverlay.fnt";

// The window.
constexpr float kPieceHeight = 0.09f;      // of the visible height
// Used only by buildWindow. It pushes the window's centre right by this share of the figure's
// width, plus half of the room between the figure's x and the screen's right edge.
constexpr float kWindowFigureShare = 0.4f; // figure widths right of the figure's x
// Tag and depth of the action button. Depth 10 puts it above every tile except the first, because
// tiles count down from depth 11.
constexpr int kActionButtonTag = 2;
constexpr int kActionButtonDepth = 10;

// The grid, in window widths and heights. Each tile's price hangs under it: the rows leave room for
// a price between them, and the last row's prices stand clear of the action button, which reaches
// into the window's bottom right corner.
constexpr float kGridColumnInset = 0.05f;
// Worked example: for a window from 0 to 100 high with its centre at 50, the row centres are 86,
// 58.9 and 31.8. That is an even gap of 27.1, and a 20-high tile (kTileHeight) leaves about 7 for
// the price under it.
constexpr float kGridTopRow = 0.14f;     // below the top
constexpr float kGridMiddleRow = 0.089f; // above the centre
constexpr float kGridBottomRow = 0.318f; // above the bottom
constexpr float kTileHeight = 0.2f;      // of the window height
// Tile i is added at depth 11 - i, so nine tiles take depths 11 down to 3. Upper and more leftward
// tiles draw over later ones.
constexpr int kFirstTileDepth = 11;

// The buttons and the counter.
constexpr ButtonLook kBackButton{"backButton.json", "back", kBackShotColour, kStateCustomiseHome};
// The fourth field becomes the button's tag. The arrows' tags must match kNextPageTag and
// kPreviousPageTag, and the back button's tag is the state goBack asks the front end for.
constexpr ButtonLook kRightArrow{"arrowRightButton.json", "arrowRight", kArrowShotColour, 0};
constexpr ButtonLook kLeftArrow{"arrowLeftButton.json", "arrowLeft", kArrowShotColour, 1};
constexpr ButtonLook kInitialActionButton{"buyButton.json", "buy", kActionShotColour, kActionButtonTag};
constexpr float kCornerButtonOffset = 0.4f; // corner-piece sizes outside the window's corner
constexpr float kBackButtonHeight = 1.5f;   // piece heights
constexpr float kCounterHeight = 0.625f;    // piece heights
constexpr float kArrowHeight = 1.75f;       // counter heights
constexpr float kArrowGap = 0.55f;          // counter widths from its centre
constexpr float kActionButtonHeight = 2.0f; // piece heights
constexpr int kNextPageTag = 0;
constexpr int kPreviousPageTag = 1;

// The header and captions.
constexpr float kHeaderLabelHeight = 0.7f; // of the space above the window
// Header icon height as a share of the space above the window, next to the label's 0.7.
constexpr float kHeaderIconHeight = 0.5f;
constexpr float kHeaderLift = 0.45f;    // label heights above the window's top piece
constexpr float kHeaderIconGap = 0.65f; // icon widths between icon and title
constexpr float kCaptionDrop = 0.625f;  // button heights below its centre

// The play button's pulse.
constexpr const char* kPlayAnimation = "play";
constexpr const char* kPulseAnimation = "pulse";
// Players with fewer than 11 lifetime combined rounds see the pulse after 1.5 seconds; everyone
// else waits 4 seconds.
constexpr int kPulseRoundsLater = 11;
constexpr float kPulseDelayEarly = 1.5f;
constexpr float kPulseDelayLater = 4.0f;

// Buying.
constexpr const char* kCoinsSound = "coinsAwarded";
// The progress value posted with each achievement the purchase count has reached.
constexpr double kAchievementComplete = 100.0;

// Returns the factor that makes content of contentHeight appear height tall. For example, a
// 90-high label asked to be 45 high gets 0.5. Content with zero or negative height keeps scale 1
// instead of dividing by zero.
float scaleToHeight(float height, float contentHeight) {
    return contentHeight > 0.0f ? height / contentHeight : 1.0f;
}

// The scaled bounding-box size of the node, or zero for null. This lets layout arithmetic go on
// when a sprite or button could not be made.
Size boxOf(const Node* node) {
    return node != nullptr ? node->getBoundingBox().size : Size::ZERO;
}

// True only for the single-player and multiplayer weapon selection states.
bool isWeaponPage(int state) {
    return state == kStateWeaponSelectSingle || state == kStateWeaponSelectMulti;
}

// Counts as clothing every state from kStateCustomiseHair to kStateCustomiseFace inclusive, so
// those states must stay numbered together.
bool isClothingPage(int state) {
    return state >= kStateCustomiseHair && state <= kStateCustomiseFace;
}

// Dressing by ItemCategory.
using Equip = void (*)(int, skel::SkeletonAnimation*);
// Indexed by the ItemCategory value itself, so the order here must follow the enum: hat, hair,
// glasses, shoes, torso, face, weapon.
constexpr std::array<Equip, kItemCategoryCount> kEquipByCategory{
    &EquipperNode::equipHat,    &EquipperNode::equipHair,  &EquipperNode::equipGlasses,
    &EquipperNode::equipShoes,  &EquipperNode::equipTorso, &EquipperNode::equipFace,
    &EquipperNode::equipWeapon,
};

// Guards every index into kEquipByCategory; negative or too-large categories are refused.
bool isCategory(int category) {
    return category >= 0 && category < kItemCategoryCount;
}

// Every valid category except Weapons. Only these are recorded in the outfit or can be unequipped.
bool isClothing(int category) {
    return isCategory(category) && category != static_cast<int>(ItemCategory::Weapons);
}

// A popup about the item: its icon and name in the large-icon layout, which hides the message (the
// item's name under its icon says what was bought or is for sale).
PopupContent itemPopup(KovraPopup::ButtonConfig config, const std::string& title, const std::string& message,
                       const StoreItemData& item, Color3B tint) {
    PopupContent content;
    content.config = config;
    content.tint = tint;
    content.title = title;
    content.message = message;
    content.iconShown = true;
    content.iconFrame = item.iconPath;
    content.caption = item.label;
    // Selects the large-icon layout described above, so the caption under the icon, not the
    // message, names the item.
    content.purchaseMode = true;
    return content;
}

} // namespace

// ---- Building ----

bool CustomiseBaseLayer::initWithParent(Node* parent) {
    // The app is fetched before the layer is initialised, and a missing app fails the whole build
    // just as a failed Layer::init does.
    app = AppDelegate::get();
    if (!Layer::init() || app == nullptr) {
        return false;
    }
    visibleSize = Director::getInstance()->getVisibleSize();
    // A parent that is not a FrontEndScene leaves frontEnd null. The window then ignores the
    // figure's offset, no coin label is updated, and goBack does nothing.
    frontEnd = dynamic_cast<FrontEndScene*>(parent);
    if (frontEnd != nullptr) {
        frontEnd->coinsLabel->setVisible(true);
        if (frontEnd->coinIcon != nullptr) {
            frontEnd->coinIcon->setVisible(true);
        }
        frontEnd->showStrips(false);
        for (Node* decor : {static_cast<Node*>(frontEnd->logo), static_cast<Node*>(frontEnd->logoLines)}) {
            if (decor != nullptr) {
                decor->setVisible(false);
            }
        }
    }
    // The action button starts hidden with the buy look. setBuyMode removes and rebuilds it for
    // each later mode.
    buyButton = makePageButton(kInitialActionButton);
    if (buyButton != nullptr) {
        buyButton->setVisible(false);
        addChild(buyButton, kActionButtonDepth, kActionButtonTag);
    }
    // The order matters. Grid positions, back button, counter and arrows all read the window's
    // bounds and corners; the arrows are sized from the counter; and the tiles stand on the grid
    // positions.
    buildWindow();
    addGridPositions();
    addBackButton();
    addPageCounter();
    addArrows();
    setBuyMode(kBuyModeNone);
    addTiles();
    // Only the arrows get a listener here. The action button gets one in setBuyMode, and the back
    // button only when a page calls listenToBackButton.
    listenToButtons({arrowRight, arrowLeft},
                    [this](Touch* touch, Event* event) { return arrowTouched(touch, event); });
    setKeyboardEnabled(true);
    return true;
}

void CustomiseBaseLayer::buildWindow() {
    const int columns = storeWindowColumns(app->screenAspect);
    // The first piece is made only to measure. Its scale makes a piece 9% of the visible height,
    // and that same scale is passed to every piece.
    Sprite* first = Sprite::createWithSpriteFrameName(std::string(panelPiece(0, 0, columns).frame));
    if (first == nullptr) {
        log("CustomiseBaseLayer: the store window has no pieces");
        return;
    }
    first->setScale(scaleToHeight(kPieceHeight * visibleSize.height, first->getContentSize().height));
    const Size piece = boxOf(first);
    const float figureX = frontEnd != nullptr ? frontEnd->figureX : 0.0f;
    const float figureWidth = frontEnd != nullptr ? frontEnd->figureBox.size.width : 0.0f;
    // Piece positions are centres. For y: with a visible height of 720, a piece is 64.8 high, so
    // the top row's centre is at 360 + 3.5 × 64.8 = 586.8, truncated to 586 like x to keep pieces
    // on whole pixels.
    const Vec2 origin(std::trunc(figureX + kWindowFigureShare * figureWidth +
                                 (visibleSize.width - figureX) * 0.5f -
                                 static_cast<float>(columns) * piece.width * 0.5f),
                      std::trunc(visibleSize.height * 0.5f + 4 * piece.height - 0.5f * piece.height));
    const Vec2 scale(first->getScaleX(), first->getScaleY());
    for (int row = 0; row < kStoreWindowRows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Vec2 position(origin.x + static_cast<float>(column) * piece.width,
                                origin.y - static_cast<float>(row) * piece.height);
            // A failed piece leaves a gap. If a corner fails, the window fields stay zero, because
            // the bounds are computed only from both corners.
            Sprite* added = addWindowPiece(row, column, columns, position, scale);
            if (row == 0 && column == 0) {
                cornerTopLeft = added;
            }
            if (row == kStoreWindowRows - 1 && column == columns - 1) {
                cornerBottomRight = added;
            }
        }
    }
    if (cornerTopLeft != nullptr && cornerBottomRight != nullptr) {
        computeWindowBounds(columns);
    }
}

// panelPiece gives the frame, a flip factor that mirrors the x scale, a rotation, and an optional
// backing frame. The backing is centred in the piece at child depth -1, so it draws behind it.
Sprite* CustomiseBaseLayer::addWindowPiece(int row, int column, int columns, Vec2 position, Vec2 scale) {
    const PanelPiece piece = panelPiece(row, column, columns);
    Sprite* sprite = Sprite::createWithSpriteFrameName(std::string(piece.frame));
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setScale(piece.flip * scale.x, scale.y);
    sprite->setRotation(piece.rotation);
    sprite->setPosition(position);
    sprite->setColor(kStoreWindowColour);
    if (!piece.backing.empty()) {
        if (Sprite* backing = Sprite::createWithSpriteFrameName(std::string(piece.backing))) {
            backing->setPosition(sprite->getContentSize().width / 2, sprite->getContentSize().height / 2);
            sprite->addChild(backing, -1);
        }
    }
    addChild(sprite, 0);
    // Collected so setStoreWindowColour can recolour the whole frame later.
    windowPieces.push_back(sprite);
    return sprite;
}

// Assumes every piece has the corners' size and is positioned by its centre. For example, a
// 6-column window whose top-left piece is 80 wide at x 440 runs from 400 to 880.
void CustomiseBaseLayer::computeWindowBounds(int columns) {
    const Size first = boxOf(cornerTopLeft);
    const Size last = boxOf(cornerBottomRight);
    // Taken from the bottom-right piece's height times the row count, not from the measured
    // top-to-bottom span.
    panelHeight = last.height * kStoreWindowRows;
    windowLeft = cornerTopLeft->getPositionX() - first.width * 0.5f;
    windowRight = windowLeft + static_cast<float>(columns) * first.width;
    windowTop = cornerTopLeft->getPositionY() + first.height * 0.5f;
    windowBottom = cornerBottomRight->getPositionY() - last.height * 0.5f;
    windowCentreX = windowLeft + (windowRight - windowLeft) * 0.5f;
    windowCentreY = windowBottom + (windowTop - windowBottom) * 0.5f;
    windowHeight = windowTop - windowBottom;
    windowWidth = windowRight - windowLeft;
}

// Makes exactly nine positions, row by row from top left to bottom right, which matches the
// default of nine items per page.
void CustomiseBaseLayer::addGridPositions() {
    const float halfLeft = (windowCentreX - windowLeft) * 0.5f;
    // halfLeft is a quarter of the window width, so the side columns sit 0.2 window widths in from
    // each edge. In a window 480 wide they are 96, 240 and 384 from the left.
    const float x1 = windowLeft + halfLeft - windowWidth * kGridColumnInset;
    const float x3 = windowRight - halfLeft + windowWidth * kGridColumnInset;
    const float y1 = windowTop - windowHeight * kGridTopRow;
    const float y2 = windowCentreY + windowHeight * kGridMiddleRow;
    const float y3 = windowBottom + windowHeight * kGridBottomRow;
    for (const float y : {y1, y2, y3}) {
        for (const float x : {x1, windowCentreX, x3}) {
            gridPositions.emplace_back(x, y);
        }
    }
}

void CustomiseBaseLayer::addBackButton() {
    backButton = makePageButton(kBackButton);
    if (backButton == nullptr || cornerTopLeft == nullptr || cornerBottomRight == nullptr) {
        return;
    }
    const Size corner = boxOf(cornerBottomRight);
    backButton->setPosition(cornerTopLeft->getPositionX() - kCornerButtonOffset * corner.width,
                            cornerBottomRight->getPositionY() - kCornerButtonOffset * corner.height);
    // The button is ticked once with zero time before its bounding box is measured for scaling.
    backButton->update(0.0f);
    backButton->setScale(
        scaleToHeight(kBackButtonHeight * boxOf(cornerTopLeft).height, boxOf(backButton).height));
    addChild(backButton, 0, backButton->getTag());
}

void CustomiseBaseLayer::addPageCounter() {
    pageLabel = DoubleLabel::create();
    pageLabel->setup(kMainFont, kOverlayFont);
    // Placeholder text used only to measure the scale; updateStoreGrid replaces it with the real
    // counter and decides whether it is shown.
    pageLabel->setString("PAGE 1/2");
    pageLabel->setScale(
        scaleToHeight(kCounterHeight * boxOf(cornerTopLeft).height, pageLabel->getContentSize().height));
    if (frontEnd != nullptr && frontEnd->coinsLabel->mainLabel != nullptr &&
        pageLabel->mainLabel != nullptr) {
        // The counter copies both colours from the front end's coin label, so the two read alike.
        pageLabel->mainLabel->setColor(frontEnd->coinsLabel->mainLabel->getColor());
        pageLabel->overlayLabel->setColor(frontEnd->coinsLabel->overlayLabel->getColor());
    }
    // In the middle of the room under the window, clear of its bottom line.
    pageLabel->setPosition(windowCentreX, (windowBottom + Director::getInstance()->getVisibleOrigin().y) / 2);
    addChild(pageLabel, 2);
}

void CustomiseBaseLayer::addArrows() {
    arrowRight = makePageButton(kRightArrow);
    arrowLeft = makePageButton(kLeftArrow);
    if (arrowRight == nullptr || arrowLeft == nullptr) {
        // The arrows come in pairs. If either cannot be made, both pointers are null, and later
        // code skips them.
        arrowRight = arrowLeft = nullptr;
        return;
    }
    const float counterHeight = boxOf(pageLabel).height;
    for (ShootButton* arrow : {arrowRight, arrowLeft}) {
        arrow->update(0.0f);
        arrow->setScale(scaleToHeight(kArrowHeight * counterHeight, boxOf(arrow).height));
    }
    // Worked example: with a counter 100 wide and arrows 30 wide, each arrow's centre is 55 + 15 =
    // 70 from the window's centre. Its inner edge is then 55 out, 5 beyond the counter's edge.
    const float gap = kArrowGap * boxOf(pageLabel).width + 0.5f * boxOf(arrowRight).width;
    const float y = pageLabel->getPositionY();
    arrowRight->setPosition(windowCentreX + gap, y);
    arrowLeft->setPosition(windowCentreX - gap, y);
    addChild(arrowRight, 2, arrowRight->getTag());
    addChild(arrowLeft, 2, arrowLeft->getTag());
}

// Tiles start hidden and appear through updateStoreGrid or showTiles. A tile that cannot be made
// is skipped, which leaves that grid position empty.
void CustomiseBaseLayer::addTiles() {
    for (std::size_t i = 0; i < gridPositions.size(); ++i) {
        StoreItem* tile = StoreItem::create();
        if (tile == nullptr) {
            continue;
        }
        tile->setPosition(gridPositions[i]);
        tile->setScale(scaleToHeight(kTileHeight * windowHeight, tile->getContentSize().height));
        tile->setVisible(false);
        addChild(tile, kFirstTileDepth - static_cast<int>(i));
        tiles.push_back(tile);
    }
}

void CustomiseBaseLayer::showTiles() {
    for (StoreItem* tile : tiles) {
        tile->setVisible(true);
    }
}

// ---- Header, captions, colour ----

void CustomiseBaseLayer::addHeader(const std::string& title, const std::string& iconName,
                                   Color3B overlayColour, Color3B mainColour) {
    if (cornerTopLeft == nullptr) {
        return;
    }
    // Header sizes are shares of the room between the window's top and the top of the visible
    // area.
    const float space = visibleSize.height - windowTop;
    headerLabel = DoubleLabel::create();
    headerLabel->setup(kMainFont, kOverlayFont);
    headerLabel->setString(title);
    headerLabel->setScale(scaleToHeight(kHeaderLabelHeight * space, headerLabel->getContentSize().height));
    if (headerLabel->overlayLabel != nullptr) {
        headerLabel->overlayLabel->setColor(readableOnBackdrop(overlayColour));
    }
    headerLabel->setColor(mainColour);
    // The label's centre sits 0.45 of its own height above the top edge of the window's top-left
    // piece, and the icon shares that height.
    const float labelY = cornerTopLeft->getPositionY() + 0.5f * boxOf(cornerTopLeft).height +
                         kHeaderLift * boxOf(headerLabel).height;
    headerIcon = Sprite::createWithSpriteFrameName("header buttons/HEADER" + iconName + ".png");
    float iconWidth = 0.0f;
    if (headerIcon != nullptr) {
        headerIcon->setScale(scaleToHeight(kHeaderIconHeight * space, headerIcon->getContentSize().height));
        headerIcon->setPosition(cornerTopLeft->getPositionX(), labelY);
        iconWidth = boxOf(headerIcon).width;
        addChild(headerIcon, 1);
    }
    // The label's left edge lands 0.65 icon widths right of the icon's centre, which leaves 0.15
    // icon widths between icon and title. Without an icon, the label starts at the corner's x.
    headerLabel->setPosition(
        cornerTopLeft->getPositionX() + 0.5f * boxOf(headerLabel).width + kHeaderIconGap * iconWidth, labelY);
    addChild(headerLabel, 1);
    if (frontEnd != nullptr) {
        // Passes the bottom-right corner and the new header to the front end's coin-label
        // centring.
        frontEnd->updateCoinsLabelCentering(cornerBottomRight, headerLabel);
    }
}

void CustomiseBaseLayer::addButtonLabel(const std::string& text, skel::SkeletonAnimation* button,
                                        float height, float, Color3B overlayColour, Color3B mainColour,
                                        int opacity) {
    if (button == nullptr) {
        return;
    }
    DoubleLabel* caption = DoubleLabel::create();
    caption->setup(kMainFont, kOverlayFont);
    caption->setString(text);
    caption->setColor(mainColour);
    if (caption->overlayLabel != nullptr) {
        caption->overlayLabel->setColor(overlayColour);
    }
    // The caption is scaled from its own coloured bounding box. It then sits 0.625 of the button's
    // height below the button's centre.
    caption->setScale(scaleToHeight(height, boxOf(caption).height));
    caption->setPosition(button->getPositionX(),
                         button->getPositionY() - kCaptionDrop * boxOf(button).height);
    // Clamped before narrowing to a byte, so 300 becomes 255 and -5 becomes 0 rather than
    // wrapping.
    caption->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0, 255)));
    addChild(caption, 2);
}

// The top-left corner is one of the pieces, so popupTint follows any colour set here.
void CustomiseBaseLayer::setStoreWindowColour(Color3B colour) {
    for (Sprite* piece : windowPieces) {
        piece->setColor(colour);
    }
    for (StoreItem* tile : tiles) {
        tile->setColor(colour);
    }
}

// The two weapon pages have fixed tints. Every other page uses the window's colour as the top-left
// corner now shows it, or the default window colour without a corner.
Color3B CustomiseBaseLayer::popupTint() const {
    if (pageState == kStateWeaponSelectSingle) {
        return kSinglePlayerPopupTint;
    }
    if (pageState == kStateWeaponSelectMulti) {
        return kMatchPopupTint;
    }
    return cornerTopLeft != nullptr ? cornerTopLeft->getColor() : kStoreWindowColour;
}

// ---- New items ----

void CustomiseBaseLayer::checkNewItems() {
    UserDefault* store = UserDefault::getInstance();
    // isNew is cleared first, so an item not found in the new-item masks is shown as not new.
    for (StoreItemData& item : items) {
        item.isNew = false;
        const CategoryInfo* info = categoryInfo(static_cast<ItemCategory>(item.category));
        if (info == nullptr) {
            store->flush();
            continue;
        }
        // A reference into the app's masks, so clearing the bit updates the app as well as the
        // save.
        int& mask = app->newItemMasks[info->maskSlot];
        // An item is new when its owned bit is set in its category's new-item mask. For example,
        // mask 0b0110 and bit 0b0100 mark the item new and leave the mask 0b0010 in memory and
        // under the category's key, so each award is announced only once.
        if ((static_cast<std::uint32_t>(mask) & item.ownedBit) == 0) {
            continue;
        }
        item.isNew = true;
        mask = static_cast<int>(static_cast<std::uint32_t>(mask) & ~item.ownedBit);
        store->setIntegerForKey(std::string(info->newKey).c_str(), mask);
        store->flush();
    }
}

void CustomiseBaseLayer::removeNewLabels() {
    for (StoreItem* tile : tiles) {
        tile->showNewMark(false);
    }
}

// ---- The grid ----

void CustomiseBaseLayer::updateStoreGrid() {
    // storePaging returns the last page, the page index to use, the counter text, and whether the
    // counter and arrows are shown.
    const StorePaging paging = storePaging(static_cast<int>(items.size()), pageIndex);
    lastPage = paging.lastPage;
    pageIndex = paging.pageIndex;
    StoreItem* selectedTile = nullptr;
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        StoreItem* tile = tiles[t];
        // Tile t shows item pageIndex × itemsPerPage + t. For example, tile 4 on page 1 with nine
        // per page shows item 13; tiles past the end are hidden.
        const std::size_t k = static_cast<std::size_t>(pageIndex * itemsPerPage) + t;
        if (k >= items.size()) {
            tile->setVisible(false);
            continue;
        }
        StoreItemData& item = items[k];
        tile->fill(item);
        tile->showNewMark(item.isNew);
        // Cleared right after the tile is filled, so a new mark survives only the first fill.
        item.isNew = false;
        // The equipped mark is never shown on the weapon pages or the coins page.
        tile->equippedMark->setVisible(!isWeaponPage(pageState) && pageState != kStateGetCoins &&
                                       tile->itemIndex ==
                                           app->getEquippedItem(static_cast<ItemCategory>(tile->category)));
        const bool selected = static_cast<int>(k) == selectedIndex;
        tile->selectedMark->setVisible(selected);
        if (selected) {
            selectedTile = tile;
        }
        tile->setVisible(true);
    }
    // When the selected item is not on the current page, selectedTile is null and the action
    // button's mode becomes none.
    assignBuyLabel(selectedTile);
    if (pageLabel != nullptr) {
        pageLabel->setString(paging.counterText);
        pageLabel->setVisible(paging.controlsShown);
    }
    for (ShootButton* arrow : {arrowRight, arrowLeft}) {
        if (arrow != nullptr) {
            arrow->setVisible(paging.controlsShown);
        }
    }
}

bool CustomiseBaseLayer::arrowTouched(Touch* touch, Event* event) {
    // Returns false when the touch misses, the page is not taking touches, or the arrow is hidden.
    // Otherwise it returns true, even when the page cannot move.
    ShootButton* arrow = touchedButton(event);
    if (arrow == nullptr || !acceptsTouches() || !arrow->isVisible() ||
        !arrow->customBoundingBoxCircle(touch->getLocation())) {
        return false;
    }
    const int before = pageIndex;
    // The right arrow stops at lastPage and the left at page 0. Only a real page change refreshes
    // the grid and clears every new mark.
    if (arrow->getTag() == kNextPageTag && pageIndex < lastPage) {
        ++pageIndex;
    } else if (arrow->getTag() == kPreviousPageTag && pageIndex >= 1) {
        --pageIndex;
    }
    if (pageIndex != before) {
        updateStoreGrid();
        removeNewLabels();
    }
    return true;
}

// ---- Selecting ----

skel::SkeletonAnimation* CustomiseBaseLayer::previewFigure() const {
    // The figure of the front end running now, which need not be frontEnd; null when none is
    // running.
    const FrontEndScene* shown = runningFrontEnd();
    return shown != nullptr ? shown->figure : nullptr;
}

void CustomiseBaseLayer::receivedTouchOnItem(int itemIndex, int category, bool equip) {
    if (isCategory(category)) {
        // Any valid category, weapons included, dresses the preview figure. Only the equip case
        // below writes the outfit, and only for clothing.
        kEquipByCategory[static_cast<std::size_t>(category)](itemIndex, previewFigure());
    }
    if (equip && isClothing(category)) {
        // The category's info supplies a pointer to the member of the app's equipped outfit that
        // this category occupies.
        app->equipped.*categoryInfo(static_cast<ItemCategory>(category))->member = itemIndex;
    }
    playSelectSound();
    const auto found = std::find_if(items.begin(), items.end(), [itemIndex](const StoreItemData& item) {
        return item.itemIndex == itemIndex;
    });
    // The first item with this item index is selected, or none (-1) if it is not on the page. The
    // grid refresh then sets the action button's mode from it.
    selectedIndex = found != items.end() ? static_cast<int>(found - items.begin()) : -1;
    updateStoreGrid();
}

void CustomiseBaseLayer::playSelectSound() {
    // Adds a random suffix from 1 to 3 inclusive, for example "clothesSelect2". Pages that are
    // neither weapon nor clothing pages play nothing.
    const char* sound = isWeaponPage(pageState)     ? "weaponSelect"
                        : isClothingPage(pageState) ? "clothesSelect"
                                                    : nullptr;
    if (sound != nullptr) {
        app->playSfx((sound + std::to_string(RandomHelper::random_int(1, 3))).c_str());
    }
}

// ---- The action button ----

void CustomiseBaseLayer::assignBuyLabel(StoreItem* tile) {
    // An equipped item gets unequip, except index 0, which offers nothing. An item that is not
    // equipped gets equip when owned and buy otherwise.
    int mode = kBuyModeNone;
    if (tile != nullptr) {
        const bool equipped =
            tile->itemIndex == app->getEquippedItem(static_cast<ItemCategory>(tile->category));
        if (equipped) {
            mode = tile->itemIndex == 0 ? kBuyModeNone : kBuyModeUnequip;
        } else {
            mode = tile->isOwned() ? kBuyModeEquip : kBuyModeBuy;
        }
    }
    setBuyMode(mode);
}

void CustomiseBaseLayer::setBuyMode(int mode) {
    // Repeated grid refreshes with the same mode leave the button as it is, along with its
    // animation and listener.
    if (buyMode == mode) {
        return;
    }
    buyMode = mode;
    // The none mode hides the current button but keeps it, so the next mode change removes it.
    if (mode == kBuyModeNone) {
        if (buyButton != nullptr) {
            buyButton->setVisible(false);
        }
        return;
    }
    if (buyButton != nullptr) {
        removeChild(buyButton, true);
    }
    // The mode's word names both the button and its skeleton file, which is that word followed by
    // "Button.json".
    const std::string word(buyModeWord(mode));
    const std::string file = word + "Button.json";
    buyButton = makePageButton({file.c_str(), word.c_str(), kActionShotColour, kActionButtonTag});
    // buyMode is already updated when the build fails, so asking again for the same mode returns
    // early.
    if (buyButton == nullptr || cornerTopLeft == nullptr || cornerBottomRight == nullptr) {
        buyButton = nullptr;
        return;
    }
    buyButton->update(0.0f);
    buyButton->setScale(
        scaleToHeight(kActionButtonHeight * boxOf(cornerTopLeft).height, boxOf(buyButton).height));
    const Size corner = boxOf(cornerBottomRight);
    buyButton->setPosition(cornerBottomRight->getPositionX() + kCornerButtonOffset * corner.width,
                           cornerBottomRight->getPositionY() - kCornerButtonOffset * corner.height);
    addChild(buyButton, kActionButtonDepth, kActionButtonTag);
    // The pulse is set up before the listener is attached; it does nothing unless the mode is play
    // and a weapon page is shown.
    setPlayPulse();
    listenToButtons({buyButton}, [this](Touch* touch, Event* event) { return actionTouched(touch, event); });
}

void CustomiseBaseLayer::setPlayPulse() {
    if (buyButton == nullptr || buyMode != kBuyModePlay || !isWeaponPage(pageState)) {
        return;
    }
    // Resetting tracks, pose and actions drops any pulse scheduled by an earlier call before the
    // new sequence starts.
    buyButton->clearTracks();
    buyButton->setToSetupPose();
    buyButton->stopAllActions();
    buyButton->setAnimation(0, kPlayAnimation, true);
    // The loop plays "play" until the delay ends, then switches to looping "pulse".
    const float delay =
        app->getLifetimeCombinedRounds() < kPulseRoundsLater ? kPulseDelayEarly : kPulseDelayLater;
    ShootButton* button = buyButton;
    button->runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([button] {
                                           button->setAnimation(0, kPulseAnimation, true);
                                       })));
}

bool CustomiseBaseLayer::actionTouched(Touch* touch, Event* event) {
    ShootButton* button = touchedButton(event);
    if (button == nullptr || !acceptsTouches() || !button->isVisible() ||
        !button->customBoundingBoxCircle(touch->getLocation())) {
        return false;
    }
    // Only the action button's tag starts the shot and the action; any other hit is still claimed.
    if (button->getTag() == kActionButtonTag) {
        button->shot(touch->getLocation());
        pressedBuyButton();
    }
    return true;
}

void CustomiseBaseLayer::pressedBuyButton() {
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(items.size())) {
        // A copy, so each branch works from the item as it was when pressed, even after items is
        // changed.
        const StoreItemData item = items[static_cast<std::size_t>(selectedIndex)];
        if (buyMode == kBuyModeBuy) {
            confirmPurchase(item, "BUY ITEM?");
        } else if (buyMode == kBuyModeUnequip) {
            unequip(item);
        } else if (buyMode == kBuyModeEquip) {
            // Equip records only clothing in the outfit (see receivedTouchOnItem), but the outfit
            // is saved either way.
            receivedTouchOnItem(item.itemIndex, item.category, true);
            app->saveOutfit();
        }
    }
    // The refresh always runs, so the action button's mode follows whatever the branch changed.
    // The play and none modes do nothing else here.
    updateStoreGrid();
}

// Index 0 of a category is what the figure wears without it: no hat, hair, torso or face, the plain
// glasses and the bare feet.
void CustomiseBaseLayer::unequip(const StoreItemData& item) {
    // Weapons cannot be taken off: the method returns before touching the figure or the outfit.
    if (!isClothing(item.category)) {
        return;
    }
    kEquipByCategory[static_cast<std::size_t>(item.category)](0, previewFigure());
    app->equipped.*categoryInfo(static_cast<ItemCategory>(item.category))->member = 0;
    // Set directly so the button reads equip at once; the caller's grid refresh then recomputes
    // it.
    setBuyMode(kBuyModeEquip);
    app->saveOutfit();
}

// ---- Buying ----

void CustomiseBaseLayer::confirmPurchase(const StoreItemData& item, const std::string& title) {
    const PopupContent content = itemPopup(KovraPopup::OkNo, title, "Purchasing...", item, popupTint());
    // Only the index is captured, so OK looks up the item in the page's current items and refuses
    // quietly if it has gone.
    const int itemIndex = item.itemIndex;
    queuePopup(frontEnd, content,
               whileShown([itemIndex](CustomiseBaseLayer& page) { page.buyItem(itemIndex); }));
}

void CustomiseBaseLayer::buyItem(int itemIndex) {
    // Reset first so no item stays selected when the index is not found.
    selectedIndex = -1;
    const auto found = std::find_if(items.begin(), items.end(), [itemIndex](const StoreItemData& item) {
        return item.itemIndex == itemIndex;
    });
    if (found == items.end()) {
        return;
    }
    selectedIndex = static_cast<int>(found - items.begin());
    StoreItemData item = *found;
    // An owned item is worn and saved without spending coins or showing a popup.
    if (item.isOwned()) {
        wearAfterPurchase(item, true);
        return;
    }
    // Only a price strictly above the balance is refused. A price of 40 with 40 coins goes ahead;
    // 50 with 40 is refused.
    if (item.price > app->coins) {
        refusePurchase(item);
        return;
    }
    // When spending fails, only the coin label is refreshed; nothing is counted, announced or
    // worn.
    if (!app->spendCoinsOnItem(static_cast<ItemCategory>(item.category), item.ownedBit, item.price)) {
        if (frontEnd != nullptr) {
            frontEnd->updateCoinsLabel();
        }
        return;
    }
    countPurchase();
    // The owned mask is re-read from the app, so the stored item and later button modes see the
    // new bit.
    item.ownedMask =
        static_cast<std::uint32_t>(app->getEquipmentInt(static_cast<ItemCategory>(item.category)));
    // Written back before the announcement and wearing, so the grid refresh inside
    // wearAfterPurchase shows the item as owned.
    items[static_cast<std::size_t>(selectedIndex)] = item;
    announcePurchase(item);
    wearAfterPurchase(item, true);
    successfulPurchase(item);
}

void CustomiseBaseLayer::refusePurchase(const StoreItemData& item) {
    PopupContent content;
    content.config = KovraPopup::OkNo;
    content.tint = popupTint();
    content.title = "ERROR PURCHASING";
    content.message = "Not enough coins.\nGet more?";
    // frontEnd is not null when this runs, because whileShown acts only while isShownPage holds,
    // which needs a front end.
    queuePopup(frontEnd, content, whileShown([](CustomiseBaseLayer& page) {
                   page.frontEnd->changeState(page.pageState, kStateGetCoins);
               }));
    FrontEndServices::sendAnalyticsEvent("StorePurchase", "InsufficientFunds", item.label.c_str(),
                                         item.price);
}

// Purchases on the weapon pages and the coins page are not counted.
void CustomiseBaseLayer::countPurchase() {
    if (isWeaponPage(pageState) || pageState == kStateGetCoins) {
        return;
    }
    UserDefault* store = UserDefault::getInstance();
    const std::string key(kItemsBoughtKey);
    const int boughtBefore = store->getIntegerForKey(key.c_str());
    store->setIntegerForKey(key.c_str(), boughtBefore + 1);
    store->flush();
    for (const BuyAchievement& achievement : kBuyAchievements) {
        // Compares the count before this purchase, and posts again on every later purchase. A
        // threshold of 0 posts on the first purchase; a threshold of 9 posts from the tenth on.
        if (boughtBefore >= achievement.boughtBefore) {
            FrontEndServices::postAchievement(std::string(achievement.identifier).c_str(),
                                              kAchievementComplete);
        }
    }
}

void CustomiseBaseLayer::announcePurchase(const StoreItemData& item) {
    // Queued with no callback; the sound and analytics event follow at once, not when the popup
    // closes.
    queuePopup(frontEnd, itemPopup(KovraPopup::Ok, "ITEM BOUGHT!", "You received...", item, popupTint()));
    app->playSfx(kCoinsSound);
    FrontEndServices::sendAnalyticsEvent("StorePurchase", purchaseAnalyticsAction(item.category).c_str(),
                                         item.label.c_str(), item.price);
}

void CustomiseBaseLayer::wearAfterPurchase(const StoreItemData& item, bool equip) {
    receivedTouchOnItem(item.itemIndex, item.category, equip);
    // Saved only when the item is worn; the coin label is refreshed in either case.
    if (equip) {
        app->saveOutfit();
    }
    if (frontEnd != nullptr) {
        frontEnd->updateCoinsLabel();
    }
}

// Empty here; a page overrides it to react once coins were spent and the item worn.
void CustomiseBaseLayer::successfulPurchase(StoreItemData) {}

// ---- Leaving ----

bool CustomiseBaseLayer::acceptsTouches() const {
    // Without a front end, touches are always accepted.
    return frontEnd == nullptr || !frontEnd->changePending;
}

bool CustomiseBaseLayer::isShownPage() const {
    return frontEnd != nullptr && frontEnd->currentPage == this;
}

CallFunc* CustomiseBaseLayer::whileShown(std::function<void(CustomiseBaseLayer&)> action) {
    // The retain is balanced by the shared pointer's deleter. The page stays alive until the last
    // copy of the callback is destroyed, then it is released once.
    retain();
    std::shared_ptr<CustomiseBaseLayer> page(this, [](CustomiseBaseLayer* held) { held->release(); });
    return CallFunc::create([page, action = std::move(action)] {
        // Checked when the callback runs, not when it was made. If the front end has switched
        // pages or a change is pending, the action is skipped.
        if (page->isShownPage() && page->acceptsTouches()) {
            action(*page);
        }
    });
}

void CustomiseBaseLayer::listenToBackButton(bool useShadowCircle) {
    // The back button's listener is attached only when a page calls this, so pages choose the hit
    // test and whether back works.
    listenToButtons({backButton}, [this, useShadowCircle](Touch* touch, Event* event) {
        return backTouched(touch, event, useShadowCircle);
    });
}

bool CustomiseBaseLayer::backTouched(Touch* touch, Event* event, bool useShadowCircle) {
    ShootButton* button = touchedButton(event);
    const Vec2 point = touch->getLocation();
    // The hit test is the circle around the shadow with useShadowCircle, or the button's own
    // circle otherwise. Unlike the other buttons, it does not check acceptsTouches.
    if (button == nullptr ||
        !(useShadowCircle ? button->customBoundingBoxCircle(point) : button->pointCircleCollision(point))) {
        return false;
    }
    button->shot(point);
    goBack();
    return true;
}

void CustomiseBaseLayer::goBack() {
    if (frontEnd != nullptr && backButton != nullptr) {
        // The target state is the back button's tag. Without a back button or front end, neither
        // the button nor the back key does anything.
        frontEnd->changeState(pageState, backButton->getTag());
    }
}

void CustomiseBaseLayer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
    if (EventKeyboard::isBackKey(keyCode)) {
        goBack();
    }
}
