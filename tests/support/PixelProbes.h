// What a screen drew, read from the last frame: colours near one another, a node drawn across its
// middle, a line of pixels that holds a colour, and a frame that is not one flat colour.
#pragma once

#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "tests/support/GameHarness.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>

namespace kovra::test {

inline int colourDistance(Color4B a, Color3B b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Whether two colours differ clearly.
inline bool coloursDiffer(Color4B a, Color4B b) {
    return colourDistance(a, Color3B(b.r, b.g, b.b)) > 60;
}

// Whether the pixel is the colour, shaded by the art (at 40 % to full brightness).
inline bool isShadeOf(Color4B pixel, Color3B colour) {
    const float shade =
        static_cast<float>(pixel.r + pixel.g + pixel.b) / static_cast<float>(colour.r + colour.g + colour.b);
    const Color3B shaded(static_cast<uint8_t>(std::min(255.0f, colour.r * shade)),
                         static_cast<uint8_t>(std::min(255.0f, colour.g * shade)),
                         static_cast<uint8_t>(std::min(255.0f, colour.b * shade)));
    return shade >= 0.4f && shade <= 1.1f && colourDistance(pixel, shaded) < 45;
}

// Where a node is drawn, in design points.
inline Vec2 onScreen(const Node* node) {
    return node->getParent() != nullptr ? node->getParent()->convertToWorldSpace(node->getPosition())
                                        : node->getPosition();
}

// A node's box in design points.
inline Rect worldBox(const Node* node) {
    const Rect box = node->getBoundingBox();
    return node->getParent() != nullptr
               ? RectApplyAffineTransform(box, node->getParent()->getNodeToWorldAffineTransform())
               : box;
}

// Whether any of the points from one end of the line to the other passes the test.
template <class Test> bool anyOnLine(const GameHarness& game, Vec2 from, Vec2 to, Test test) {
    constexpr int kPoints = 40;
    for (int i = 0; i <= kPoints; ++i) {
        if (test(game.pixel(from + (to - from) * (static_cast<float>(i) / kPoints)))) {
            return true;
        }
    }
    return false;
}

// Something of the node is drawn over the background colour on a line across its box: the middle one,
// or for thin figures the one a quarter above or below it.
inline bool drawnOver(const GameHarness& game, const Node* node, Color4B background) {
    const Rect box = worldBox(node);
    for (const float share : {0.5f, 0.25f, 0.75f}) {
        const float y = box.getMinY() + share * box.size.height;
        if (anyOnLine(game, Vec2(box.getMinX(), y), Vec2(box.getMaxX(), y),
                      [background](Color4B pixel) { return coloursDiffer(pixel, background); })) {
            return true;
        }
    }
    return false;
}

// How many clearly different colours a grid of 16 x 9 points over the design area shows: 1 for a
// blank frame.
inline int distinctColours(const GameHarness& game, Vec2 designSize) {
    std::set<std::tuple<int, int, int>> seen;
    for (int column = 0; column < 16; ++column) {
        for (int row = 0; row < 9; ++row) {
            const Color4B pixel = game.pixel({designSize.x * (static_cast<float>(column) + 0.5f) / 16,
                                              designSize.y * (static_cast<float>(row) + 0.5f) / 9});
            // Coarse buckets, so that the art's own gradients count as one colour.
            seen.emplace(pixel.r / 48, pixel.g / 48, pixel.b / 48);
        }
    }
    return static_cast<int>(seen.size());
}

} // namespace kovra::test
