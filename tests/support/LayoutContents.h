// What the layout check reads of a screen beyond what the game's notices need: the faces of its texts
// and the height of their capitals, the words painted into its buttons, the rules and lines it draws,
// and which parts of an area the panels drawn over it leave seen; and the same of the round's share
// picture.
#pragma once

#include "app/native/overlay/ScreenContents.h"

#include <vector>

class GameScene;
class ShootButton;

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

    // A word painted into a button's art; its box is the button's.
    struct ButtonWord : Shown {
        float capitals = 0.0f; // height of its capitals in world points; 0 when unknown
    };

    // The running scene, the system views and the notices.
    static LayoutContents ofScreen();
    // The round's last share picture, as its pieces were drawn into it offscreen: its area is the
    // frame's box, and the figure it shows stands over the rest.
    static LayoutContents ofSharePicture(const GameScene& round);

    const std::vector<Line>& lines() const { return _lines; }
    const std::vector<ButtonWord>& buttonWords() const { return _buttonWords; }
    static Face faceOf(const Text& text);
    // The height of the text's capitals in world points as a player reads them: its face's, inside the
    // outline where it has one; without a bitmap font's, its tallest letter's.
    static float capitalHeight(const Text& text);
    // The parts of the area that lie under none of the panels drawn after the turn given.
    std::vector<Rect> seenParts(const Rect& area, int order) const;
    // Whether those panels leave nothing of the area seen.
    bool covered(const Rect& area, int order) const { return seenParts(area, order).empty(); }

protected:
    void visited(Node* node) override;

private:
    void addLine(Node* node, const Rect& box, const std::string& name);
    void addButtonWord(ShootButton* button);

    std::vector<Line> _lines;
    std::vector<ButtonWord> _buttonWords;
};

} // namespace kovra::test
