// The walk over what is drawn: which nodes a player reads, where, and what covers them.
#include "app/native/overlay/ScreenContents.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayView.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/CustomiseBaseLayer.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/StoreItem.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MissDisplay.h"
#include "game/rounds/MultiScene.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/ShootButton.h"

#include <algorithm>
#include <optional>

namespace kovra {
namespace {

Rect worldRect(const Node* node, const Rect& local) {
    return RectApplyAffineTransform(local, node->getNodeToWorldAffineTransform());
}

Rect worldBoxOf(const Node* node) {
    const Node* parent = node->getParent();
    return parent != nullptr ? worldRect(parent, node->getBoundingBox()) : node->getBoundingBox();
}

// Shown: itself and every parent visible, and not faded out.
bool shownOnScreen(const Node* node) {
    if (node == nullptr || node->getDisplayedOpacity() == 0) {
        return false;
    }
    for (const Node* n = node; n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return true;
}

bool onScreen(const Rect& box) {
    return box.size.width > 0.0f && box.size.height > 0.0f &&
           box.intersectsRect(ScreenContents::visibleArea());
}

std::string printable(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// The boxes of a label's letters. A letter hidden by its own sprite (tagged by its index) is not
// printed.
std::vector<ScreenContents::Letter> lettersOf(Label* label) {
    std::vector<ScreenContents::Letter> letters;
    for (int i = 0; const Label::LetterInfo* letter = label->getLetterInfo(i); ++i) {
        if (!letter->def.validDefinition || letter->def.letterCharUTF16 == u' ') {
            continue;
        }
        const Rect quad(letter->position.x, letter->position.y - letter->contentSize.height,
                        letter->contentSize.width, letter->contentSize.height);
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

} // namespace

Rect ScreenContents::visibleArea() {
    const Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size size = director->getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

ScreenContents ScreenContents::ofScreen(bool withNotices) {
    ScreenContents contents;
    contents._withNotices = withNotices;
    Director* director = Director::getInstance();
    contents.walk(director->getRunningScene(), kScreen);
    contents.walk(director->existingOverlayRoot(), kNotice);
    return contents;
}

bool ScreenContents::covered(const Shown& shown) const {
    return std::any_of(_panels.begin(), _panels.end(), [&shown](const auto& panel) {
        return panel.first > shown.order && panel.second.intersectsRect(shown.box);
    });
}

// ---- The walk, in the order of drawing ----

// Children below the node (negative z) first, then the node, then the rest; equal z in the order added.
void ScreenContents::walk(Node* node, int layer) {
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    if (dynamic_cast<KovraPopup*>(node) != nullptr) {
        layer = kPopup;
    } else if (dynamic_cast<OverlayView*>(node) != nullptr) {
        layer = kSystemView;
    }
    wantPicturesOf(node);
    std::vector<Node*> children(node->getChildren().begin(), node->getChildren().end());
    std::stable_sort(children.begin(), children.end(),
                     [](const Node* a, const Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    const auto below = std::find_if(children.begin(), children.end(),
                                    [](const Node* child) { return child->getLocalZOrder() >= 0; });
    const bool isLabel = dynamic_cast<Label*>(node) != nullptr; // its children are its letters
    for (auto child = children.begin(); !isLabel && child != below; ++child) {
        walk(*child, layer);
    }
    visit(node, layer);
    for (auto child = below; !isLabel && child != children.end(); ++child) {
        walk(*child, layer);
    }
}

void ScreenContents::visit(Node* node, int layer) {
    _layer = layer;
    ++_order;
    if (dynamic_cast<KovraPopup*>(node) != nullptr) {
        _panels.push_back({_order, worldBoxOf(node)});
    } else if (dynamic_cast<OverlayView*>(node) != nullptr ||
               (dynamic_cast<BgLayerColor*>(node) != nullptr && node->getDisplayedOpacity() == 255)) {
        _panels.push_back({_order, visibleArea()});
    }
    if (auto* label = dynamic_cast<Label*>(node)) {
        addText(label);
        return;
    }
    if (const auto wanted = _wanted.find(node); wanted != _wanted.end()) {
        addPicture(node, wanted->second.first, wanted->second.second);
    }
    addPicturesOf(node);
}

void ScreenContents::want(Node* node, PictureKind kind, const std::string& name) {
    if (node != nullptr) {
        _wanted[node] = {kind, name};
    }
}

bool ScreenContents::walksLayer() const {
    return _layer != kNotice || _withNotices;
}

void ScreenContents::addText(Label* label) {
    if (!walksLayer() || isOverlayTwin(label) || !shownOnScreen(label)) {
        return;
    }
    std::vector<Letter> letters = lettersOf(label);
    std::optional<Rect> box;
    for (const Letter& letter : letters) {
        if (letter.printed) {
            box = box ? box->unionWithRect(letter.box) : letter.box;
        }
    }
    if (box && onScreen(*box)) {
        const std::string name = "label \"" + printable(label->getLaidOutString()) + "\"";
        _texts.push_back({{label, *box, name, _layer, _order}, std::move(letters)});
    }
}

void ScreenContents::addPicture(Node* node, PictureKind kind, const std::string& name) {
    if (!walksLayer() || !shownOnScreen(node)) {
        return;
    }
    const Rect box = worldBoxOf(node);
    if (onScreen(box)) {
        _pictures.push_back({{node, box, name, _layer, _order}, kind});
    }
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
    if (auto* tile = dynamic_cast<StoreItem*>(node)) {
        want(tile->coinIcon, PictureKind::Coin, "a tile's coin");
    } else if (auto* frontEnd = dynamic_cast<FrontEndScene*>(node)) {
        want(frontEnd->coinIcon, PictureKind::Coin, "the coin counter's coin");
        want(frontEnd->figure, PictureKind::Figure, "the preview figure");
    } else if (auto* page = dynamic_cast<CustomiseBaseLayer*>(node)) {
        want(page->headerIcon, PictureKind::Icon, "the header icon");
    } else if (auto* round = dynamic_cast<GameScene*>(node)) {
        wantRoundPictures(round);
    } else if (auto* popup = dynamic_cast<KovraPopup*>(node)) {
        wantPopupPictures(popup);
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
        want(tag, PictureKind::Icon, "a reaction grade");
    }
    if (round->player != nullptr) {
        want(round->player->currentFigure, PictureKind::Figure, "the player's figure");
    }
    // The lobby's figures go with the lobby; their pointers stay behind.
    if (auto* match = dynamic_cast<MultiScene*>(round); match != nullptr && match->lobby != nullptr) {
        for (const auto& [id, figure] : match->avatars) {
            want(figure, PictureKind::Figure, "the lobby figure of " + id);
        }
    }
}

// Its buttons, its icon, and a picture put into it; its bands, lines, border and plate are the
// background of its texts.
void ScreenContents::wantPopupPictures(KovraPopup* popup) {
    want(popup->okButton, PictureKind::Button, "the popup's first button");
    want(popup->noButton, PictureKind::Button, "the popup's second button");
    want(popup->icon, PictureKind::Icon, "the popup's icon");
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
