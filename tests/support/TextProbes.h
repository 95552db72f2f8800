// Texts as a player reads them: the box of a label's printed letters, the room between two texts (one
// above the other or side by side) and between a text and the edges of what holds it, and how far a
// text's pixels stand out from what is drawn under it.
#pragma once

#include "app/native/overlay/ScreenContents.h"
#include "engine/math/Rect.h"
#include "engine/scene/Label.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/TextContrast.h"
#include "tests/support/GameHarness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kovra::test {

// The box of the printed letters of a label (a double label's main one) in design points, as the
// screen walk finds it; an empty box when the label is not shown.
inline Rect printedBox(const Node* label) {
    if (const auto* pair = dynamic_cast<const DoubleLabel*>(label)) {
        label = pair->mainLabel;
    }
    const ScreenContents shown = ScreenContents::ofScreen(true);
    for (const ScreenContents::Text& text : shown.texts()) {
        if (text.node == label) {
            return text.box;
        }
    }
    return Rect();
}

// The room between two boxes one above the other (negative when they overlap).
inline float verticalGap(const Rect& a, const Rect& b) {
    return std::max(a.getMinY(), b.getMinY()) - std::min(a.getMaxY(), b.getMaxY());
}

// The room between two boxes side by side (negative when they overlap).
inline float horizontalGap(const Rect& a, const Rect& b) {
    return std::max(a.getMinX(), b.getMinX()) - std::min(a.getMaxX(), b.getMaxX());
}

// The least room between the box and the edges of the area around it (negative when it leaves it).
inline float roomInside(const Rect& box, const Rect& area) {
    return std::min({box.getMinX() - area.getMinX(), area.getMaxX() - box.getMaxX(),
                     box.getMinY() - area.getMinY(), area.getMaxY() - box.getMaxY()});
}

// The contrast with the background of the pixels of a grid over the box, at most about 4000 of them,
// one a design point apart where the box is small enough.
inline std::vector<float> contrastsIn(const GameHarness& game, const Rect& box, Color4B background) {
    const float step = std::max(1.0f, std::sqrt(box.size.width * box.size.height / 4000.0f));
    std::vector<float> contrasts;
    for (float y = box.getMinY() + step / 2; y < box.getMaxY(); y += step) {
        for (float x = box.getMinX() + step / 2; x < box.getMaxX(); x += step) {
            const Color4B pixel = game.pixel({x, y});
            contrasts.push_back(contrastRatio(Color3B(pixel.r, pixel.g, pixel.b),
                                              Color3B(background.r, background.g, background.b)));
        }
    }
    return contrasts;
}

// The share of the contrasts that reach the ratio.
inline float shareReaching(const std::vector<float>& contrasts, float ratio) {
    if (contrasts.empty()) {
        return 0.0f;
    }
    const auto reaching =
        std::count_if(contrasts.begin(), contrasts.end(), [ratio](float c) { return c >= ratio; });
    return static_cast<float>(reaching) / static_cast<float>(contrasts.size());
}

} // namespace kovra::test
