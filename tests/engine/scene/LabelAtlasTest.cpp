// LabelAtlas: the cell each character picks and its quad, the text's growth and limits, colours, and
// the image-file and property-list forms of the character map with their failures.
#include "engine/scene/LabelAtlas.h"

#include "engine/platform/Image.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/engine/scene/SolidTexture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using test::kWhite;
// Builds LabelAtlas objects from solid textures made in memory, or from PNG and property-list
// files written into a per-process temporary folder, then reads back the quads of the label's
// TextureAtlas. cellCoordinates turns a cell's column and row into texture coordinates, and
// expectCell compares all four corners of a quad against them. TearDown restores a content scale
// factor of 1 and deletes the folder, so tests that change the factor or write files do not affect
// the next one. The first character code is '.' (46), which takes cell 0.
constexpr int kFullStop = '.';

// The texture coordinates a quad should have for a cell of the given size in pixels.
struct CellCoordinates {
    // All four values are fractions of the texture's size, from 0 to 1 across and down.
    float left;
    float right;
    float top;
    float bottom;
};

CellCoordinates cellCoordinates(int column, int row, float cellWidth, float cellHeight, float wide,
                                float high) {
    // Column 2 of 10-pixel cells on a 120-pixel texture gives left = 20 / 120 and right = 30 /
    // 120. Row 1 of 32-pixel cells on 64 pixels gives top 0.5 and bottom 1.
    const float left = cellWidth * static_cast<float>(column) / wide;
    const float top = cellHeight * static_cast<float>(row) / high;
    return {left, left + cellWidth / wide, top, top + cellHeight / high};
}

// The top corners take the smaller v and the bottom corners the larger, so v grows down the image.
void expectCell(const V3F_C4B_T2F_Quad& quad, const CellCoordinates& cell) {
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, cell.left);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, cell.top);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, cell.right);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.v, cell.top);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.u, cell.left);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, cell.bottom);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, cell.right);
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, cell.bottom);
}

// The index is not checked and must be below the atlas's total quads.
const V3F_C4B_T2F_Quad& quadAt(const LabelAtlas* label, ssize_t index) {
    return label->getTextureAtlas()->getQuads()[index];
}

class LabelAtlasTest : public test::SceneFixture {
protected:
    void TearDown() override {
        director->setContentScaleFactor(1);
        std::filesystem::remove_all(folder);
        test::SceneFixture::TearDown();
    }

    // A label over a 120 × 64 texture of 10 × 32 cells (12 across, 2 down) from the full stop.
    LabelAtlas* cellLabel(const std::string& text, bool premultiplied = true) {
        LabelAtlas* label = LabelAtlas::create();
        // 120 / 10 gives 12 columns and 64 / 32 gives 2 rows.
        const bool made = label->initWithString(text, test::makeSolidTexture(120, 64, kWhite, premultiplied),
                                                10, 32, kFullStop);
        // Null means initWithString refused the text or the texture.
        return made ? label : nullptr;
    }

    // Writes a 120 × 64 image and a character map naming it into the test's folder.
    std::string writeCharMap(const std::string& mapName, const std::string& imageName, int itemWidth) {
        std::filesystem::create_directories(folder);
        // 120 × 64 RGBA pixels of 255 come to 30,720 bytes.
        const std::vector<unsigned char> pixels(120 * 64 * 4, 255);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 120, 64, 8));
        // The image is always saved as cells.png whatever imageName is, so a map naming any other
        // file points at nothing.
        EXPECT_TRUE(image->saveToFile((folder / "cells.png").string(), false));
        image->release();
        const std::string path = (folder / mapName).string();
        // The map fixes itemHeight at 32 and firstChar at 46 ('.'); only the cell width and the
        // image name vary.
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict>\n"
                               "<key>textureFilename</key><string>"
                            << imageName << "</string>\n<key>itemWidth</key><integer>" << itemWidth
                            << "</integer>\n<key>itemHeight</key><integer>32</integer>\n"
                               "<key>firstChar</key><integer>46</integer>\n</dict></plist>\n";
        return path;
    }

    // The process id keeps parallel runs from sharing or deleting each other's folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kovra-labelatlas-" + std::to_string(::getpid()));
};

// ---- cells and quads ----

TEST_F(LabelAtlasTest, EachCharacterPicksItsCellFromTheFirstCode) {
    struct Case {
        const char* text;
        int column;
        int row;
    };
    // The cell index is the code minus 46. Its column is the index mod 12 and its row the index
    // divided by 12, so ':' (58) is index 12, column 0, row 1. The space's row 20 lies past the
    // texture's two rows, so its v values exceed 1.
    const std::vector<Case> cases = {
        {".", 0, 0},
        {"0", 2, 0},
        {"9", 11, 0},
        {":", 0, 1},
        {";", 1, 1},
        // Below the first code the cell wraps round within 8 bits: (32 - 46) mod 256 = 242.
        {" ", 2, 20},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        LabelAtlas* label = cellLabel(row.text);
        ASSERT_NE(label, nullptr);
        expectCell(quadAt(label, 0), cellCoordinates(row.column, row.row, 10, 32, 120, 64));
    }
}

// The statistics layout: 12 × 32 pixel cells of a 999 × 54 image, the content scale factor ignored.
TEST_F(LabelAtlasTest, DigitsTakeTheirCellsAndFollowEachOther) {
    director->setContentScaleFactor(2);
    LabelAtlas* label = LabelAtlas::create();
    // With the factor ignored, the 12 × 32 cell sizes are read as pixels even at factor 2.
    label->setIgnoreContentScaleFactor(true);
    ASSERT_TRUE(
        label->initWithString("0123456789~", test::makeSolidTexture(999, 54, kWhite), 12, 32, kFullStop));

    ASSERT_EQ(label->getQuadsToDraw(), 11);
    for (ssize_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(testing::Message() << "digit " << i);
        const V3F_C4B_T2F_Quad& quad = quadAt(label, i);
        // Digit i has code 48 + i, which is index i + 2.
        expectCell(quad, cellCoordinates(static_cast<int>(i) + 2, 0, 12, 32, 999, 54));
        // Vertices advance one cell width per character, with y running from 0 at the bottom to 32
        // at the top.
        EXPECT_EQ(quad.bl.vertices, Vec3(12.0f * static_cast<float>(i), 0, 0));
        EXPECT_EQ(quad.br.vertices, Vec3(12.0f * static_cast<float>(i + 1), 0, 0));
        EXPECT_EQ(quad.tl.vertices, Vec3(12.0f * static_cast<float>(i), 32, 0));
        EXPECT_EQ(quad.tr.vertices, Vec3(12.0f * static_cast<float>(i + 1), 32, 0));
    }
    // '~' is cell 80: still in the first row, since 83 cells fit across 999 pixels.
    expectCell(quadAt(label, 10), cellCoordinates(80, 0, 12, 32, 999, 54));
    // 11 characters × 12 gives 132.
    EXPECT_EQ(label->getContentSize(), Size(132, 32));
}

TEST_F(LabelAtlasTest, CellsInPointsAreScaledToPixels) {
    director->setContentScaleFactor(2);
    // 120 × 64 pixels are 60 × 32 points: 5-point cells are 10 pixels wide.
    LabelAtlas* label = LabelAtlas::create();
    // The image form used here takes the cell size in points, and scales it by the factor.
    ASSERT_TRUE(label->initWithString("0", test::makeSolidTexture(120, 64, kWhite), 5, 16, kFullStop));
    expectCell(quadAt(label, 0), cellCoordinates(2, 0, 10, 32, 120, 64));
    EXPECT_EQ(label->getContentSize(), Size(5, 16));
}

// ---- the text ----

TEST_F(LabelAtlasTest, EmptyTextDrawsNothingAndLeavesTheQuads) {
    // An empty text draws no quads but keeps the cell height.
    LabelAtlas* label = cellLabel("");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getQuadsToDraw(), 0);
    EXPECT_EQ(label->getContentSize(), Size(0, 32));

    label->setString("0");
    label->setString("");
    EXPECT_EQ(label->getQuadsToDraw(), 0);
    EXPECT_EQ(label->getContentSize(), Size(0, 32));
    // Quad 0 still holds the '0' cell; only the drawn count dropped.
    expectCell(quadAt(label, 0), cellCoordinates(2, 0, 10, 32, 120, 64));
}

TEST_F(LabelAtlasTest, LongerTextGrowsTheAtlasBeforeItsQuadsAreWritten) {
    LabelAtlas* label = cellLabel("01");
    // The capacity starts at exactly the text length.
    ASSERT_EQ(label->getTextureAtlas()->getCapacity(), 2);
    label->setString("012345");
    // Growing resizes the capacity to exactly the new length, 6 rather than a doubled 4.
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 6);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 6);
    EXPECT_EQ(label->getQuadsToDraw(), 6);
    EXPECT_EQ(label->getContentSize(), Size(60, 32));
    // '5' (53) is index 7.
    expectCell(quadAt(label, 5), cellCoordinates(7, 0, 10, 32, 120, 64));

    // A shorter text draws fewer quads; the others stay in the atlas.
    label->setString("9");
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 6);
}

TEST_F(LabelAtlasTest, TextLongerThanAnAtlasHoldsIsRefused) {
    const std::string tooLong(static_cast<std::size_t>(TextureAtlas::kMaxCapacity) + 1, '0');
    LabelAtlas* label = cellLabel("01");
    test::LogCapture capture;
    label->setString(tooLong);
    // The refusal writes exactly one log line.
    EXPECT_EQ(capture.lines().size(), 1u);
    // The label keeps its old string and its quads.
    EXPECT_EQ(label->getString(), "01");
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    // A first text that is too long makes initWithString fail.
    EXPECT_EQ(cellLabel(tooLong), nullptr);
}

// The node's colour is scaled by the opacity once, and the vertices scale it again.
TEST_F(LabelAtlasTest, OpacityScalesTheVertexColoursOfPremultipliedCells) {
    struct Case {
        const char* name;
        bool premultiplied;
        Color4B vertex;
    };
    // Premultiplied: 255 × 128 / 255 gives 128 for the node, then 128 × 128 / 255 ≈ 64 at the
    // vertices. Straight colours stay at 255, and only the alpha becomes 128.
    const std::vector<Case> cases = {
        {"premultiplied", true, Color4B(64, 64, 64, 128)},
        {"straight", false, Color4B(255, 255, 255, 128)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        LabelAtlas* label = cellLabel("012", row.premultiplied);
        label->setOpacity(128);
        for (ssize_t i = 0; i < 3; ++i) {
            const V3F_C4B_T2F_Quad& quad = quadAt(label, i);
            for (const V3F_C4B_T2F& corner : {quad.tl, quad.bl, quad.tr, quad.br}) {
                EXPECT_EQ(corner.colors, row.vertex);
            }
        }
    }
}

TEST_F(LabelAtlasTest, DescriptionNamesTagAndText) {
    LabelAtlas* label = cellLabel("42");
    label->setTag(7);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = 7, Label = '42'>");
}

TEST_F(LabelAtlasTest, DrawsTheTextInOneCall) {
    LabelAtlas* label = cellLabel("0123");
    Scene* scene = Scene::create();
    scene->addChild(label);
    runAndDraw(scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // Four quads, each drawn as two triangles of 3 vertices, give 4 × 6, all in one batch.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4 * 6);
    // x = 35 falls in the fourth cell (30 to 40). x = 45 lies past the 40-pixel text, on the
    // background, checked here as opaque black.
    EXPECT_EQ(test::readPixel(35, 16), kWhite);
    EXPECT_EQ(test::readPixel(45, 16), Color4B(0, 0, 0, 255));
}

// ---- character-map files ----

TEST_F(LabelAtlasTest, CharacterMapsComeFromAnImageOrAPropertyList) {
    const std::string map = writeCharMap("map.plist", "cells.png", 10);
    LabelAtlas* fromMap = LabelAtlas::create("09", map);
    ASSERT_NE(fromMap, nullptr);
    // '9' (57) is index 11, the last column of the first row.
    expectCell(quadAt(fromMap, 1), cellCoordinates(11, 0, 10, 32, 120, 64));
    EXPECT_EQ(fromMap->getContentSize(), Size(20, 32));

    // The image form takes the cell size and first code as arguments instead.
    LabelAtlas* fromImage = LabelAtlas::create("0", (folder / "cells.png").string(), 10, 32, kFullStop);
    ASSERT_NE(fromImage, nullptr);
    expectCell(quadAt(fromImage, 0), cellCoordinates(2, 0, 10, 32, 120, 64));

    // The map's sizes are pixels: at factor 2, 20-pixel cells are 10 points.
    director->setContentScaleFactor(2);
    const std::string wide = writeCharMap("wide.plist", "cells.png", 20);
    LabelAtlas* scaled = LabelAtlas::create("0", wide);
    ASSERT_NE(scaled, nullptr);
    // The 32-pixel height likewise becomes 16 points.
    EXPECT_EQ(scaled->getContentSize(), Size(10, 16));
}

TEST_F(LabelAtlasTest, MissingOrEmptyCharacterMapsAreRefusedWithOneLineNamingThem) {
    struct Case {
        const char* name;
        std::function<LabelAtlas*()> create;
        std::string named;
    };
    // This map names lost.png, which is never written.
    const std::string missingImage = writeCharMap("lost-image.plist", "lost.png", 10);
    // An itemWidth of 0 gives empty cells.
    const std::string emptyCells = writeCharMap("empty-cells.plist", "cells.png", 0);
    const std::vector<Case> cases = {
        {"missing map", [&] { return LabelAtlas::create("0", (folder / "nowhere.plist").string()); },
         "nowhere.plist"},
        {"map naming a missing image", [&] { return LabelAtlas::create("0", missingImage); }, "lost.png"},
        {"missing image", [&] { return LabelAtlas::create("0", (folder / "gone.png").string(), 10, 32, 46); },
         "gone.png"},
        {"cells of width 0", [&] { return LabelAtlas::create("0", emptyCells); }, "0 x 32"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::LogCapture capture;
        // Each case must give null together with exactly one log line. That line names the file,
        // or the cell size for the empty cells.
        EXPECT_EQ(row.create(), nullptr);
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(row.named), 1);
    }
}

} // namespace
} // namespace kovra
