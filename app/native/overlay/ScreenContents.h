// What the screen shows a player, found by walking the running scene and the system views above it:
// its texts, by the boxes of their printed letters, and its buttons, icons and figures, each in the
// layer it stands in. Notices are placed by it and the screen walks check it.
#pragma once

#include "engine/math/Rect.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class GameScene;
class KovraPopup;

namespace kovra {

class Label;
class Node;

class ScreenContents {
public:
    // Where a node stands: on the screen, in a popup, in a system view, or in the notices over all.
    enum Layer { kScreen = 0, kPopup = 1, kSystemView = 2, kNotice = 3 };

    enum class PictureKind {
        Button,
        Icon,
        Coin,   // stands for the letter C of a coin count and covers it
        Figure, // a figure of the game
    };

    struct Letter {
        char16_t character;
        Rect box;
        bool printed; // false for a letter a coin stands in the place of
    };

    struct Shown {
        Node* node = nullptr;
        Rect box; // in world points
        std::string name;
        int layer = kScreen;
        int order = 0; // of drawing
    };

    struct Text : Shown {
        std::vector<Letter> letters; // no spaces or line breaks; the box holds the printed ones
    };

    struct Picture : Shown {
        PictureKind kind = PictureKind::Icon;
    };

    // The running scene and the system views, with or without the notices. Nothing wholly outside the
    // visible area is on the screen (a coin parked below it, a banner that slid away).
    static ScreenContents ofScreen(bool withNotices);

    const std::vector<Text>& texts() const { return _texts; }
    const std::vector<Picture>& pictures() const { return _pictures; }
    // Hidden under what is drawn over it and hides what it covers: a popup's panel, a system view,
    // an opaque backdrop over the whole window.
    bool covered(const Shown& shown) const;

    static Rect visibleArea();

private:
    void walk(Node* node, int layer);
    // The node itself, in its turn of drawing.
    void visit(Node* node, int layer);
    void want(Node* node, PictureKind kind, const std::string& name);
    // Whether what the walk meets now is wanted: not a notice, unless notices were asked for.
    bool walksLayer() const;
    void addText(Label* label);
    void addPicture(Node* node, PictureKind kind, const std::string& name);
    void addPicturesOf(Node* node);
    void wantPicturesOf(Node* node);
    void wantRoundPictures(GameScene* round);
    void wantPopupPictures(KovraPopup* popup);

    bool _withNotices = false;
    int _layer = kScreen;
    int _order = 0;
    // Pictures a screen holds, found when the walk reaches them: their kind and name.
    std::unordered_map<const Node*, std::pair<PictureKind, std::string>> _wanted;
    std::vector<std::pair<int, Rect>> _panels; // the turn a panel is drawn in, and its box
    std::vector<Text> _texts;
    std::vector<Picture> _pictures;
};

} // namespace kovra
