// The tiled background: the grid for window and tile sizes, the tiles drawn over the whole window,
// opacity reaching every tile, and a tile that is missing or has no size.
#include "game/shell/BgLayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/shell/AppDelegate.h"
#include "tests/support/AssetTreeWithout.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace kovra::test {
namespace {

struct GridCase {
    Size window;
    Size tile;
    std::optional<TileGrid> grid;
};

// Each expected grid counts tiles from the centre to one edge, rounded up, with at least one. For
// example, 1136x640 with 128-pixel tiles gives half sizes of 568 and 320. Dividing gives 4.44 and
// 2.5, so the grid is 5 columns and 3 rows. A 1024x768 window gives exactly 4 and 3, and a tile a
// hundredth of a pixel narrower pushes the columns to 5. Tiles that are zero, negative, NaN or so
// small they would need millions give no grid.
TEST(TileGrid, ColumnsAndRowsCoverHalfTheWindowFromTheCentre) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<GridCase> cases{
        {{1136, 640}, {128, 128}, TileGrid{5, 3}},
        {{1136, 640}, {600, 400}, TileGrid{1, 1}},
        {{1024, 768}, {128, 128}, TileGrid{4, 3}}, // an exact fit needs no extra column
        {{1024, 768}, {127.99f, 128}, TileGrid{5, 3}},
        {{480, 320}, {1000, 1000}, TileGrid{1, 1}},
        {{0, 0}, {128, 128}, TileGrid{1, 1}},
        {{1136, 640}, {0, 128}, std::nullopt},
        {{1136, 640}, {128, 0}, std::nullopt},
        {{1136, 640}, {-5, 128}, std::nullopt},
        {{1136, 640}, {nan, 128}, std::nullopt},
        {{1136, 640}, {0.01f, 0.01f}, std::nullopt}, // millions of tiles
    };
    // The trace names the window and tile in any failure, so the failing row can be told apart.
    for (const GridCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height) + " tile " +
                     std::to_string(c.tile.width) + "x" + std::to_string(c.tile.height));
        const std::optional<TileGrid> grid = tileGridFor(c.window, c.tile);
        // Stopping here when only one side has a grid keeps c.grid from being read while empty.
        ASSERT_EQ(grid.has_value(), c.grid.has_value());
        if (grid) {
            EXPECT_EQ(grid->columns, c.grid->columns);
            EXPECT_EQ(grid->rows, c.grid->rows);
        }
    }
}

// The suite runs once for each frame size in kAllFrameSizes, as instantiated below.
class TiledBackgroundTest : public GameTestAtFrame {};

TEST_P(TiledBackgroundTest, TilesMeetAtTheCentreAndCoverTheWindow) {
    game.launch();
    BgLayerColor* background = game.app().createTiledBgSprite();
    ASSERT_NE(background, nullptr);
    ASSERT_GT(background->getChildrenCount(), 0);
    const auto* first = static_cast<Sprite*>(background->getChildren().at(0));
    const Size window = game.app().winSize;
    // The grid is worked out again from the first tile's real size at this frame, so the expected
    // count follows whatever tile art the frame loads.
    const std::optional<TileGrid> grid = tileGridFor(window, first->getBoundingBox().size);
    ASSERT_TRUE(grid);
    // There is one grid in each quarter of the window around the centre, so a 5x3 grid means 60
    // tiles.
    EXPECT_EQ(background->getChildrenCount(), 4 * grid->columns * grid->rows);
    // The first tile sits where the four quarters meet.
    EXPECT_EQ(first->getPosition(), Vec2(window.width / 2, window.height / 2));
    EXPECT_EQ(first->getLocalZOrder(), 1);
    game.runNode(background);
    // The tile is opaque: no clear colour shows anywhere, edges and centre included.
    for (const Vec2 point :
         {Vec2(0, 0), Vec2(window.width - 1, window.height - 1), Vec2(0, window.height - 1),
          Vec2(window.width - 1, 0), Vec2(window.width / 2, window.height / 2)}) {
        // A fully opaque pixel that is not plain black shows that a tile covers this point.
        EXPECT_EQ(game.pixel(point).a, 255) << point.x << "," << point.y;
        EXPECT_NE(game.pixel(point), Color4B(0, 0, 0, 255)) << point.x << "," << point.y;
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, TiledBackgroundTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

// Opacity set on the background must be passed down to each tile, not just kept on the parent.
TEST(TiledBackground, OpacityReachesEveryTile) {
    GameHarness game;
    game.launch();
    BgLayerColor* background = game.app().createTiledBgSprite();
    background->setOpacity(40);
    EXPECT_EQ(background->getOpacity(), 40);
    for (const Node* tile : background->getChildren()) {
        EXPECT_EQ(tile->getOpacity(), 40);
    }
}

TEST(TiledBackground, AMissingTileGivesAnEmptyBackgroundAndALogLine) {
    // The tile is taken out of all four resolution folders, so no frame size can find it.
    const AssetTreeWithout assets(
        GameHarness::generatedAssetRoot(),
        {"hd/bgTile.png", "sd/bgTile.png", "ipadhd/bgTile.png", "sixplus/bgTile.png"});
    GameHarness game(kFrameHd, assets.root());
    game.launch();
    // After the clear, the count below sees only the line from this call.
    game.logs().clear(); // the front end made its own background at launch
    BgLayerColor* background = game.app().createTiledBgSprite();
    ASSERT_NE(background, nullptr);
    // The layer still exists but holds no tiles, and running it below must not fail.
    EXPECT_EQ(background->getChildrenCount(), 0);
    EXPECT_EQ(game.logs().count("the tile bgTile.png cannot be loaded"), 1);
    game.runNode(background);
}

} // namespace
} // namespace kovra::test
