// What the screen shows a player, found by walking the running scene and the system views above it:
// its texts, by the boxes of their printed letters, its buttons, icons, figures and notices, and the
// framed panels they stand on, each in the layer it stands in, and where a round in play's enemies
// step. Notices are placed by it; a walk that needs more of the screen extends it.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Rect.h"

#include <optional>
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
        Figure,  // a figure of the game a notice may pass over: the menu's, the lobby's, a round's once over
        InPlay,  // a figure of a round in play, which a player watches: only a passing sign goes over it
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
    };

    struct Picture : Shown {
        PictureKind kind = PictureKind::Icon;
    };

    // A panel with a border (the store window, a popup's panel, a system view's panel, the share
    // picture's frame): what stands on it keeps inside the border.
    struct Frame : Shown {
        Rect inner; // inside the border
    };

    virtual ~ScreenContents() = default;

    // The running scene and the system views, with or without the notices. Nothing wholly outside the
    // visible area is on the screen (a coin parked below it, a banner that slid away).
    static ScreenContents ofScreen(bool withNotices);

    const std::vector<Text>& texts() const { return _texts; }
    const std::vector<Picture>& pictures() const { return _pictures; }
    const std::vector<Frame>& frames() const { return _frames; }
    // The panels of a round in play, in world points: where its enemies step out, whatever pose they
    // strike, and where the player shoots. Empty on any other screen.
    const std::vector<Rect>& playPanels() const { return _playPanels; }
    // Whether a panel drawn after the turn given covers the whole area: what is partly under one is
    // still seen.
    bool hidden(const Rect& area, int order) const;

    static Rect visibleArea();
    // What a player sees of what is shown: the visible area, or the picture's frame.
    const Rect& area() const { return _area; }

protected:
    // A panel that hides what is drawn before it (a popup's panel, a system view, an opaque backdrop
    // over the whole window), in its turn of drawing.
    struct Panel {
        int order = 0;
        Rect box;
    };

    const std::vector<Panel>& panels() const { return _panels; }
    // Walks the running scene and the overlay root.
    void readScreen(bool withNotices);
    // Walks the node and its children in the order of drawing, in the layer given or the one a popup
    // or a system view opens.
    void walk(Node* node, int layer);
    // Called for every node the walk reaches, in its turn, after the walk has taken what it knows.
    virtual void visited(Node* node);
    void want(Node* node, PictureKind kind, const std::string& name);
    // A text the node shows by the letters given, when a player sees it.
    void addText(Node* node, const std::string& name, std::vector<Letter> letters);
    // A frame that is the node's box; inside its border, the inner area given, else the box itself.
    void wantFrame(Node* node, const std::string& name, std::optional<Rect> inner = std::nullopt);
    // What the node shows in its turn, when a player sees it: shown itself, with every parent, in a
    // layer the walk takes, and not wholly outside the area.
    std::optional<Shown> seenAs(Node* node, const Rect& box, const std::string& name) const;
    void setArea(const Rect& area) { _area = area; }
    // The node's bounding box in world points.
    static Rect worldBoxOf(const Node* node);

private:
    // The node itself, in its turn of drawing.
    void visit(Node* node, int layer);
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
    // Frames that are a node's own box, found in the same way: their name and inner area.
    std::unordered_map<const Node*, std::pair<std::string, std::optional<Rect>>> _wantedFrames;
    std::vector<Panel> _panels;
    std::vector<Text> _texts;
    std::vector<Picture> _pictures;
    std::vector<Frame> _frames;
    std::vector<Rect> _playPanels;
};

} // namespace kovra
