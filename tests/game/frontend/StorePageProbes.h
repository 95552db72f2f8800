// What a store page draws, read from the last frame: its window's edge in the window's colour, its
// header and back button, and its tiles' icons over the window's backing.
#pragma once

#include "game/frontend/CustomiseBaseLayer.h"
#include "game/frontend/StoreItem.h"
#include "game/shell/ShootButton.h"
#include "tests/support/PixelProbes.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::test {

inline void expectStorePageDrawn(const GameHarness& game, const CustomiseBaseLayer* store, Color4B background,
                                 const std::string& name) {
    ASSERT_NE(store, nullptr) << name;
    const Color3B colour = store->cornerTopLeft->getColor();
    const float pieceHeight = store->cornerTopLeft->getBoundingBox().size.height;
    EXPECT_TRUE(anyOnLine(game, Vec2(store->windowCentreX, store->windowTop),
                          Vec2(store->windowCentreX, store->windowTop - pieceHeight),
                          [colour](Color4B pixel) { return isShadeOf(pixel, colour); }))
        << name << ": the window's top edge in its colour";
    EXPECT_TRUE(drawnOver(game, store->backButton, background)) << name << ": back";
    EXPECT_TRUE(drawnOver(game, store->headerLabel, background)) << name << ": header";
    EXPECT_TRUE(drawnOver(game, store->headerIcon, background)) << name << ": header icon";
}

// Every visible tile drew its icon over the window's backing.
inline void expectTilesDrawn(const GameHarness& game, const CustomiseBaseLayer* store,
                             const std::string& name) {
    const Color4B backing = game.pixel({store->windowCentreX, store->windowBottom + 4});
    int drawn = 0;
    for (const StoreItem* tile : store->tiles) {
        if (tile->isVisible()) {
            ++drawn;
            EXPECT_TRUE(drawnOver(game, tile, backing)) << name << ": tile of item " << tile->itemIndex;
        }
    }
    EXPECT_GT(drawn, 0) << name;
}

} // namespace kovra::test
