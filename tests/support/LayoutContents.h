// What the layout check reads of a screen beyond what the game's notices need: the faces of its texts
// and the height of their capitals, the words painted into its buttons and badges, the rules and lines it
// draws, and which parts of an area the panels drawn over it leave seen; and the same of the round's share
// picture.
#pragma once

#include "app/native/overlay/ScreenContents.h"
#include "game/shell/ButtonWordCapitals.h"

#include <string>
#include <unordered_map>
#include <vector>

class GameScene;
class MultiScene;
class ShootButton;

namespace kovra {
class LeaderboardView;
class Sprite;
} // namespace kovra

namespace kovra::test {

class LayoutContents : public ScreenContents {
public:
    // What a player reads of a text against what lies under it.
    struct Face {
        Color3B top;    // at the capitals' top
        Color3B atBase; // the face font shades its letters darker down to the baseline
        float alpha;    // as displayed
    };

    // A rule or line the scene draws: a long, thin shape of a draw node, or a sprite stretched into one.
    using Line = Shown;

    // A word painted into the art: a button's, its box the band it is painted on, a badge's, its box
    // the badge's, or the smallest lettering of the credits picture, its box the picture's.
    struct PaintedWord : Shown {
        float capitals = 0.0f; // height of its capitals in world points; 0 when unknown
        float stroke = 0.0f;   // width of its upright strokes in world points
        float endRoom = 0.0f;  // between the word and each end of what carries it, in world points
    };

    // A "new" badge, and the button or tile it marks.
    struct Badge : Shown {
        Node* marks = nullptr;
        Rect marksBox;         // in world points
        float capitals = 0.0f; // of its word, in world points
    };

    // Texts a player reads together as one list (the leaderboard's rows, the lobby's names and wins
    // lines): they stand at one size.
    struct TextGroup {
        std::string name;
        std::vector<const Text*> texts; // seen or not
    };
    // A text that may show a long value shortened (a player's name in the lobby or on a match's result
    // line), and the value.
    struct Shortened {
        const Text* text;
        std::string whole;
    };

    // The running scene, the system views and the notices.
    static LayoutContents ofScreen();
    // The round's last share picture, as its pieces were drawn into it offscreen: its area is the
    // frame's box, and the figure it shows stands over the rest.
    static LayoutContents ofSharePicture(const GameScene& round);

    const std::vector<Line>& lines() const { return _lines; }
    const std::vector<PaintedWord>& paintedWords() const { return _paintedWords; }
    const std::vector<Badge>& badges() const { return _badgesSeen; }
    std::vector<TextGroup> textGroups() const;
    std::vector<Shortened> shortenedTexts() const;
    static Face faceOf(const Text& text);
    // The height of the text's capitals in world points as a player reads them: its face's, inside the
    // outline where it has one; without a bitmap font's, its tallest letter's.
    static float capitalHeight(const Text& text);
    // The height of the capitals of the director's statistics image, in its pixels.
    static float statisticsCapitals();
    // The parts of the area that lie under none of the panels drawn after the turn given.
    std::vector<Rect> seenParts(const Rect& area, int order) const;
    // Whether those panels leave nothing of the area seen.
    bool covered(const Rect& area, int order) const { return seenParts(area, order).empty(); }

protected:
    void visited(Node* node) override;

private:
    void addLine(Node* node, const Rect& box, const std::string& name);
    void addButtonWord(ShootButton* button);
    void addBadge(Sprite* badge, Node* marks);
    void addPaintedWord(Node* node, const Rect& box, const PaintedWordSize& size, const std::string& name);
    void groupMatchLines(const MultiScene& match);
    void groupLeaderboardRows(const LeaderboardView& board);

    std::vector<Line> _lines;
    std::vector<PaintedWord> _paintedWords;
    std::vector<Badge> _badgesSeen;
    std::unordered_map<const Node*, Node*> _badges; // of the buttons and tiles walked so far: what each marks
    std::unordered_map<const Node*, std::string> _groupOf; // a label's list, by its name
    std::unordered_map<const Node*, std::string> _wholeOf; // a label's whole value
};

} // namespace kovra::test
