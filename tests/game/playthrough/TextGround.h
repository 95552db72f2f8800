// What is drawn under the texts of the screen, or of the round's share picture: drawn again with every
// label hidden and read back, so that a text's face can be held against the colours it stands on.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Rect.h"

#include <optional>
#include <vector>

class GameScene;

namespace kovra::test {

class TextGround {
public:
    // Draws the running scene and the overlay root without their labels into the bound frame buffer,
    // reads it, then draws the frame again as it was. Needs the director's view and a current context.
    static TextGround read();
    // The round's last share picture drawn again offscreen as the round drew it, without its labels.
    static TextGround readSharePicture(const GameScene& round);

    // The mean colour drawn over the boxes, given in design points; none when no pixel of the frame
    // lies in them.
    std::optional<Color3B> under(const std::vector<Rect>& boxes) const;
    // Pixels to a design point, up the picture.
    float pixelsPerPoint() const { return -_perPoint.y; }

private:
    TextGround() = default;

    Vec2 toPixels(Vec2 point) const;

    int _width = 0;
    int _height = 0;
    std::vector<unsigned char> _pixels; // RGBA rows, top row first
    // The pixel (from the top left) of a design point: the origin's, plus the point scaled.
    Vec2 _origin;
    Vec2 _perPoint{1.0f, -1.0f};
};

} // namespace kovra::test
