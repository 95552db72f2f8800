// The walk over what is drawn: which nodes a player reads, where, and what covers them.
#include "app/native/overlay/ScreenContents.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayView.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/math/AffineTransform.h"
#include "engine/platform/SystemFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/CustomiseBaseLayer.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/StoreItem.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MissDisplay.h"
#include "game/rounds/MultiScene.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/ShootButton.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace kovra {
namespace {

// The store window's border, from its outer edge in, as a share of a piece's side: the art's dark
// line, white band and thin inner line.
constexpr float kWindowBorderShare = 19.0f / 96.0f;
// What lies less than this outside a panel shows nothing.
constexpr float kSliver = 1.0f;

// Maps a rect in the node's own space to world points through its node-to-world transform, giving
// the axis-aligned box around the moved corners.
Rect worldRect(const Node* node, const Rect& local) {
    return RectApplyAffineTransform(local, node->getNodeToWorldAffineTransform());
}

// Shown: itself and every parent visible, and not faded out.
bool shownOnScreen(const Node* node) {
    // Displayed opacity carries what the parents pass down, so a label faded with its panel counts
    // as not shown.
    if (node == nullptr || node->getDisplayedOpacity() == 0) {
        return false;
    }
    // Any hidden ancestor hides the node, however visible it is itself.
    for (const Node* n = node; n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return true;
}

// A box of zero width or height is never within the area, even where it touches it.
bool within(const Rect& box, const Rect& area) {
    return box.size.width > 0.0f && box.size.height > 0.0f && box.intersectsRect(area);
}

// Each UTF-16 unit of 0x80 or more becomes '?', so a name stays plain ASCII: u"Kovra é" gives
// "Kovra ?".
std::string printable(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// A system-font label draws its text whole as one picture: each of its lines as one letter, a strip of
// its box a line of its face high.
std::vector<ScreenContents::Letter> systemFontLines(Label* label) {
    std::vector<ScreenContents::Letter> lines;
    const std::string& text = label->getString();
    const Size box = label->getContentSize();
    const std::unique_ptr<SystemFont> font =
        text.empty()
            ? nullptr
            : SystemFont::create(label->getSystemFontName(), static_cast<int>(label->getSystemFontSize()));
    // Empty text creates no font, and a line height of zero or less would divide by zero below;
    // either gives no letters.
    if (font == nullptr || font->getLineHeight() <= 0) {
        return lines;
    }
    // The number of lines is the box height over the face's line height, rounded, at least one: a
    // box 62 high with lines of 20 gives lround(3.1) = 3 strips, each 62 / 3 ≈ 20.7 high, stacked
    // up from the box's bottom.
    const int count = std::max(1, static_cast<int>(std::lround(box.height / font->getLineHeight())));
    const float height = box.height / static_cast<float>(count);
    for (int line = 0; line < count; ++line) {
        // Every strip carries the text's first byte, read as unsigned so a byte over 127 does not
        // turn negative.
        lines.push_back({static_cast<char16_t>(static_cast<unsigned char>(text.front())),
                         worldRect(label, Rect(0.0f, height * static_cast<float>(line), box.width, height)),
                         true});
    }
    return lines;
}

// The boxes of a label's letters. A letter hidden by its own sprite (tagged by its index) is not
// printed.
std::vector<ScreenContents::Letter> lettersOf(Label* label) {
    std::vector<ScreenContents::Letter> letters;
    // With neither a bitmap font nor a TTF file, the label is drawn by the system font and has no
    // letter infos to read.
    if (label->getBMFontFilePath().empty() && label->getTTFConfig().fontFilePath.empty()) {
        return systemFontLines(label);
    }
    // Letters are read by index until the label returns null; invalid definitions and spaces yield
    // no letter.
    for (int i = 0; const Label::LetterInfo* letter = label->getLetterInfo(i); ++i) {
        if (!letter->def.validDefinition || letter->def.letterCharUTF16 == u' ') {
            continue;
        }
        // The letter's position is taken as its top left in the label's space, so its quad starts
        // one letter height below it.
        const Rect quad(letter->position.x, letter->position.y - letter->contentSize.height,
                        letter->contentSize.width, letter->contentSize.height);
        // A letter sprite is tagged with the letter's index; a hidden one marks the letter as not
        // printed, and a letter without a sprite counts as printed.
        const Node* sprite = label->getChildByTag(i);
        letters.push_back(
            {letter->def.letterCharUTF16, worldRect(label, quad), sprite == nullptr || sprite->isVisible()});
    }
    return letters;
}

// The second label of a double label prints the same text in the same place as the first.
bool isOverlayTwin(const Node* node) {
    const auto* pair = dynamic_cast<const DoubleLabel*>(node->getParent());
    return pair != nullptr && pair->overlayLabel == node;
}

// Shrinks the box by the amount on every side: a box 100 wide inset by 10 is 80 wide and starts 10
// further right.
Rect inset(const Rect& box, float by) {
    return Rect(box.getMinX() + by, box.getMinY() + by, box.size.width - 2 * by, box.size.height - 2 * by);
}

} // namespace

Rect ScreenContents::worldBoxOf(const Node* node) {
    const Node* parent = node->getParent();
    // A bounding box is in the parent's space, so it is moved by the parent's transform; a node
    // with no parent keeps its box as it is.
    return parent != nullptr ? worldRect(parent, node->getBoundingBox()) : node->getBoundingBox();
}

Rect ScreenContents::visibleArea() {
    const Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size size = director->getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

ScreenContents ScreenContents::ofScreen(bool withNotices) {
    ScreenContents contents;
    contents.readScreen(withNotices);
    return contents;
}

// The scene is walked before the overlay root and the drawing order keeps counting across both, so
// everything under the overlay root comes later and can hide the scene; a null overlay root is
// skipped by walk.
void ScreenContents::readScreen(bool withNotices) {
    _area = visibleArea();
    _withNotices = withNotices;
    Director* director = Director::getInstance();
    walk(director->getRunningScene(), kScreen);
    walk(director->existingOverlayRoot(), kNotice);
}

bool ScreenContents::hidden(const Rect& area, int order) const {
    return std::any_of(_panels.begin(), _panels.end(), [&area, order](const Panel& panel) {
        const Rect& box = panel.box;
        // Only a panel drawn later counts, and the area must lie inside its box widened by kSliver
        // on each side: against a panel from x 0 to 100, an area from 99.5 to 100.8 is hidden, one
        // reaching 101.2 is not.
        return panel.order > order && area.getMinX() >= box.getMinX() - kSliver &&
               area.getMinY() >= box.getMinY() - kSliver && area.getMaxX() <= box.getMaxX() + kSliver &&
               area.getMaxY() <= box.getMaxY() + kSliver;
    });
}

// ---- The walk, in the order of drawing ----

// Children below the node (negative z) first, then the node, then the rest; equal z in the order added.
void ScreenContents::walk(Node* node, int layer) {
    // An invisible node takes its whole subtree with it, since nothing under it is drawn.
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    // A popup or a system view opens its own layer for itself and every node under it, even under
    // the overlay root.
    if (dynamic_cast<KovraPopup*>(node) != nullptr) {
        layer = kPopup;
    } else if (dynamic_cast<OverlayView*>(node) != nullptr) {
        layer = kSystemView;
    }
    // The screen's wanted pictures are registered before its children are visited, so their visits
    // find themselves in the maps.
    wantPicturesOf(node);
    std::vector<Node*> children(node->getChildren().begin(), node->getChildren().end());
    // A stable sort keeps children of equal z in the order they were added, which is the engine's
    // order of drawing them.
    std::stable_sort(children.begin(), children.end(),
                     [](const Node* a, const Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    // After the sort, the first child with z of zero or more splits those drawn before the node
    // from those drawn after it.
    const auto below = std::find_if(children.begin(), children.end(),
                                    [](const Node* child) { return child->getLocalZOrder() >= 0; });
    const bool isLabel = dynamic_cast<Label*>(node) != nullptr; // its children are its letters
    // A label's children are its letter sprites, read through lettersOf, so they are not walked as
    // nodes of their own.
    for (auto child = children.begin(); !isLabel && child != below; ++child) {
        walk(*child, layer);
    }
    visit(node, layer);
    for (auto child = below; !isLabel && child != children.end(); ++child) {
        walk(*child, layer);
    }
}

void ScreenContents::visit(Node* node, int layer) {
    // Each node gets the next drawing turn and sets the current layer that seenAs and walksLayer
    // read.
    _layer = layer;
    ++_order;
    if (auto* popup = dynamic_cast<KovraPopup*>(node)) {
        // A popup hides what lies under its own box; a system view, and a backdrop of full
        // opacity, hide the whole visible area.
        _panels.push_back({_order, worldBoxOf(node)});
        addPopupPanel(popup);
    } else if (dynamic_cast<OverlayView*>(node) != nullptr ||
               (dynamic_cast<BgLayerColor*>(node) != nullptr && node->getDisplayedOpacity() == 255)) {
        _panels.push_back({_order, visibleArea()});
    }
    // A label yields only its text: it is never checked as a picture or frame.
    if (auto* label = dynamic_cast<Label*>(node)) {
        addText(label);
        visited(node);
        return;
    }
    if (auto* page = dynamic_cast<CustomiseBaseLayer*>(node)) {
        addStoreWindow(page);
    }
    if (const auto wanted = _wanted.find(node); wanted != _wanted.end()) {
        addPicture(node, wanted->second.first, wanted->second.second);
    }
    if (const auto framed = _wantedFrames.find(node); framed != _wantedFrames.end()) {
        const Rect box = worldBoxOf(node);
        // Without an inner area given, the frame's inner area is its whole box.
        addFrame(node, framed->second.first, box, framed->second.second.value_or(box));
    }
    addPicturesOf(node);
    visited(node);
}

// Does nothing here; a walk that needs more of the screen overrides it.
void ScreenContents::visited(Node*) {}

void ScreenContents::want(Node* node, PictureKind kind, const std::string& name) {
    // Null members are ignored, so callers need not check them; wanting the same node again
    // replaces its kind and name.
    if (node != nullptr) {
        _wanted[node] = {kind, name};
    }
}

void ScreenContents::wantFrame(Node* node, const std::string& name, std::optional<Rect> inner) {
    if (node != nullptr) {
        _wantedFrames[node] = {name, inner};
    }
}

std::optional<ScreenContents::Shown> ScreenContents::seenAs(Node* node, const Rect& box,
                                                            const std::string& name) const {
    // Nothing is taken from a layer not walked, from a node or ancestor hidden or faded out, or
    // from a box wholly outside the area.
    if (!walksLayer() || !shownOnScreen(node) || !within(box, _area)) {
        return std::nullopt;
    }
    return Shown{node, box, name, _layer, _order};
}

bool ScreenContents::walksLayer() const {
    // Only the notice layer depends on the request; every other layer is always taken.
    return _layer != kNotice || _withNotices;
}

void ScreenContents::addText(Label* label) {
    // The overlay twin is skipped so a double label's text is counted once; the laid-out text is
    // named when there is one, else the raw string.
    if (isOverlayTwin(label) || !walksLayer() || !shownOnScreen(label)) {
        return;
    }
    const std::u16string& laidOut = label->getLaidOutString();
    addText(label, "label \"" + (laidOut.empty() ? label->getString() : printable(laidOut)) + "\"",
            lettersOf(label));
}

void ScreenContents::addText(Node* node, const std::string& name, std::vector<Letter> letters) {
    std::optional<Rect> box;
    for (const Letter& letter : letters) {
        if (letter.printed) {
            // The text's box joins only the printed letters, so a coin standing for a letter does
            // not widen it; the letter list kept still holds every letter.
            box = box ? box->unionWithRect(letter.box) : letter.box;
        }
    }
    // A text with no printed letter has no box and is not recorded.
    if (const std::optional<Shown> seen = box ? seenAs(node, *box, name) : std::nullopt) {
        _texts.push_back({*seen, std::move(letters)});
    }
}

void ScreenContents::addPicture(Node* node, PictureKind kind, const std::string& name) {
    if (const std::optional<Shown> seen = seenAs(node, worldBoxOf(node), name)) {
        _pictures.push_back({*seen, kind});
    }
}

void ScreenContents::addFrame(Node* node, const std::string& name, const Rect& box, const Rect& inner) {
    if (const std::optional<Shown> seen = seenAs(node, box, name)) {
        _frames.push_back({*seen, inner});
    }
}

// Drawn by its pieces, from the top left corner's to the bottom right one's.
void ScreenContents::addStoreWindow(CustomiseBaseLayer* page) {
    Sprite* first = page->cornerTopLeft;
    const Sprite* last = page->cornerBottomRight;
    if (first == nullptr || last == nullptr) {
        return;
    }
    // The window's box runs from the top left corner piece to the bottom right one; its border is
    // a share of the corner's width: a corner 96 wide gives an inset of 19.
    const Rect box = worldBoxOf(first).unionWithRect(worldBoxOf(last));
    addFrame(first, "the store window", box, inset(box, kWindowBorderShare * worldBoxOf(first).size.width));
}

// Its border is the pair of lines down its sides; the bands across its top and bottom hold the title
// and the buttons.
void ScreenContents::addPopupPanel(KovraPopup* popup) {
    const std::vector<Sprite*>& pieces = popup->overlayPieces;
    // Only a popup with exactly four overlay pieces and a title label gets a frame, since the name
    // and the side lines come from them.
    if (pieces.size() != 4 || popup->titleLabel == nullptr || popup->titleLabel->mainLabel == nullptr) {
        return;
    }
    const Rect box = worldBoxOf(popup);
    // The third and fourth pieces are read as the left and right side lines: the inner area spans
    // the full height between the left line's right edge and the right line's left edge.
    const float left = worldBoxOf(pieces[2]).getMaxX();
    const float right = worldBoxOf(pieces[3]).getMinX();
    addFrame(popup, "the popup \"" + popup->titleLabel->mainLabel->getString() + "\"", box,
             Rect(left, box.getMinY(), right - left, box.size.height));
}

// The buttons and icons that are so by their kind.
void ScreenContents::addPicturesOf(Node* node) {
    if (dynamic_cast<ShootButton*>(node) != nullptr || dynamic_cast<OverlayButton*>(node) != nullptr) {
        addPicture(node, PictureKind::Button, "a button");
    } else if (dynamic_cast<StoreItem*>(node) != nullptr) {
        addPicture(node, PictureKind::Icon, "a store tile");
    } else if (_layer == kSystemView && dynamic_cast<Sprite*>(node) != nullptr) {
        addPicture(node, PictureKind::Icon, "a picture of a system view");
    }
}

// The icons and figures a screen holds, among its children; a node of no such screen holds none.
void ScreenContents::wantPicturesOf(Node* node) {
    // The chain is exclusive: a node is treated as one kind of screen only, by the first type that
    // matches.
    if (auto* tile = dynamic_cast<StoreItem*>(node)) {
        want(tile->coinIcon, PictureKind::Coin, "a tile's coin");
    } else if (auto* frontEnd = dynamic_cast<FrontEndScene*>(node)) {
        want(frontEnd->coinIcon, PictureKind::Coin, "the coin counter's coin");
        want(frontEnd->figure, PictureKind::Figure, "the preview figure");
        want(frontEnd->logo, PictureKind::Icon, "the title logo");
    } else if (auto* page = dynamic_cast<CustomiseBaseLayer*>(node)) {
        want(page->headerIcon, PictureKind::Icon, "the header icon");
    } else if (auto* round = dynamic_cast<GameScene*>(node)) {
        wantRoundPictures(round);
    } else if (auto* popup = dynamic_cast<KovraPopup*>(node)) {
        wantPopupPictures(popup);
    } else if (auto* view = dynamic_cast<OverlayView*>(node)) {
        wantFrame(view->getPanel(), "the panel of the system view \"" + view->getTitle() + "\"");
    } else if (auto* host = dynamic_cast<SystemOverlayHost*>(node)) {
        for (Node* toast : host->getToasts()) {
            want(toast, PictureKind::Notice, "the notice \"" + toast->getName() + "\"");
        }
    }
}

void ScreenContents::wantRoundPictures(GameScene* round) {
    want(round->coinIcon, PictureKind::Coin, "the round's coin");
    want(round->pauseButton, PictureKind::Button, "the pause button");
    for (Sprite* icon : round->thiefItemIcons) {
        want(icon, PictureKind::Icon, "a thief item icon");
    }
    if (round->missDisplay != nullptr) {
        for (Sprite* mark : round->missDisplay->marks) {
            want(mark, PictureKind::Icon, "a miss mark");
        }
    }
    for (skel::SkeletonAnimation* tag : round->reactionTags) {
        want(tag, PictureKind::Passing, "a reaction grade");
    }
    // The lobby's figures go with the lobby; their pointers stay behind.
    auto* match = dynamic_cast<MultiScene*>(round);
    const bool inLobby = match != nullptr && match->lobby != nullptr;
    if (inLobby) {
        // Each lobby figure is named by its id, so the names tell the figures apart.
        for (const auto& [id, figure] : match->avatars) {
            want(figure, PictureKind::Figure, "the lobby figure of " + id);
        }
    }
    // Before the play and once it is over, the round's figures are the ground of what shows over them.
    const bool inPlay = !round->gameOver && !inLobby;
    if (round->player != nullptr) {
        want(round->player->currentFigure, inPlay ? PictureKind::InPlay : PictureKind::Figure,
             "the player's figure");
    }
    if (!inPlay) {
        return;
    }
    for (const BasicEnemy* enemy : round->enemies) {
        want(enemy->skeleton, PictureKind::InPlay, "the enemy of panel " + std::to_string(enemy->panel));
    }
    for (const Sprite* panel : round->panelAreas) {
        _playPanels.push_back(worldBoxOf(panel));
    }
}

// Its buttons, its icon, and a picture put into it; its bands, lines, border and plate are the
// background of its texts.
void ScreenContents::wantPopupPictures(KovraPopup* popup) {
    want(popup->okButton, PictureKind::Button, "the popup's first button");
    want(popup->noButton, PictureKind::Button, "the popup's second button");
    want(popup->icon, PictureKind::Icon, "the popup's icon");
    // The members listed are the popup's own parts; any other sprite child is a picture put into
    // it, while non-sprite children are ignored.
    std::vector<const Node*> parts{popup->okButton,     popup->noButton,    popup->icon,
                                   popup->iconBorder,   popup->iconBacking, popup->titleLabel,
                                   popup->messageLabel, popup->captionLabel};
    parts.insert(parts.end(), popup->overlayPieces.begin(), popup->overlayPieces.end());
    for (Node* child : popup->getChildren()) {
        if (std::find(parts.begin(), parts.end(), child) == parts.end() &&
            dynamic_cast<Sprite*>(child) != nullptr) {
            want(child, PictureKind::Icon, "a picture in the popup");
        }
    }
}

} // namespace kovra
