// What the screen shows a player, found by walking the running scene and the system views above it:
// its texts, by the boxes of their printed letters and the colour of their faces, its buttons, icons,
// figures and notices, and the framed panels they stand on, each in the layer it stands in. Notices
// are placed by it and the screen walks check it.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Rect.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CustomiseBaseLayer;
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
        Coin,    // stands for the letter C of a coin count and covers it
        Figure,  // a figure of the game
        Frame,   // a panel with a border: what is its own keeps inside the border
        Notice,  // a notice's plate, over everything for the seconds it lasts
        Passing, // a sign that shows for a moment where something happened (a reaction grade)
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
        Color3B face;                // at the letters' top: what a player reads against what lies under them
        Color3B faceAtBase;          // the face font shades its letters darker down to the baseline
        float alpha = 1.0f;          // of the face, as displayed
    };

    struct Picture : Shown {
        PictureKind kind = PictureKind::Icon;
    };

    // A panel with a border (the store window, a popup's panel, a system view's panel, the share
    // picture's frame): what stands on it keeps inside the border.
    struct Frame : Shown {
        Rect inner; // inside the border
    };

    // The running scene and the system views, with or without the notices. Nothing wholly outside the
    // visible area is on the screen (a coin parked below it, a banner that slid away).
    static ScreenContents ofScreen(bool withNotices);
    // The round's last share picture, as its pieces were drawn into it offscreen: its area is the
    // frame's box, and the figure it shows stands over the rest.
    static ScreenContents ofSharePicture(const GameScene& round);

    const std::vector<Text>& texts() const { return _texts; }
    const std::vector<Picture>& pictures() const { return _pictures; }
    const std::vector<Frame>& frames() const { return _frames; }
    // Whether every point of the area lies under panels drawn after the turn given that hide what
    // they cover (a popup's panel, a system view, an opaque backdrop over the whole window): what is
    // partly under one is still seen.
    bool hidden(const Rect& area, int order) const;
    // The parts of the area that lie under none of them.
    std::vector<Rect> seenParts(const Rect& area, int order) const;

    static Rect visibleArea();
    // What a player sees of what is shown: the visible area, or the picture's frame.
    const Rect& area() const { return _area; }

private:
    void walk(Node* node, int layer);
    // The node itself, in its turn of drawing.
    void visit(Node* node, int layer);
    void want(Node* node, PictureKind kind, const std::string& name);
    void wantFrame(Node* node, const std::string& name);
    // Whether what the walk meets now is wanted: not a notice, unless notices were asked for.
    bool walksLayer() const;
    void addText(Label* label);
    void addPicture(Node* node, PictureKind kind, const std::string& name);
    void addFrame(Node* node, const std::string& name, const Rect& box, const Rect& inner);
    void addStoreWindow(CustomiseBaseLayer* page);
    void addPopupPanel(KovraPopup* popup);
    void addPicturesOf(Node* node);
    void wantPicturesOf(Node* node);
    void wantRoundPictures(GameScene* round);
    void wantPopupPictures(KovraPopup* popup);

    Rect _area;
    bool _withNotices = false;
    int _layer = kScreen;
    int _order = 0;
    // Pictures a screen holds, found when the walk reaches them: their kind and name.
    std::unordered_map<const Node*, std::pair<PictureKind, std::string>> _wanted;
    // Frames that are a node's own box, found in the same way: their name.
    std::unordered_map<const Node*, std::string> _wantedFrames;
    std::vector<std::pair<int, Rect>> _panels; // the turn a panel is drawn in, and its box
    std::vector<Text> _texts;
    std::vector<Picture> _pictures;
    std::vector<Frame> _frames;
};

} // namespace kovra
