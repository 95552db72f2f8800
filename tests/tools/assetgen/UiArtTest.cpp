// The interface art: which frames it adds, the sizes and proportions the game's layout depends on,
// the grey of the art the game tints, the store window's pieces meeting at their edges, seamless
// tiles, and the frames and image files read back through the engine.
#include "tools/assetgen/UiArt.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/BackdropArt.h"
#include "tools/assetgen/SpriteSheetWriter.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/tools/assetgen/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kovra::assetgen {
namespace {

// ---- Fixtures ----------------------------------------------------------------------------------

// Drawn once for the file: drawing is the slow part.
const std::vector<RegionSet::Entry>& uiFrames() {
    // The frames are drawn on the first call and kept for the rest of the file, and other draws
    // are compared against this copy.
    static const std::vector<RegionSet::Entry> frames = [] {
        RegionSet sheet;
        addUiFrames(sheet);
        return sheet.entries();
    }();
    return frames;
}

// Linear search by exact name. An unknown name records a failure and returns an empty bitmap, so
// the calling test carries on.
const Bitmap& uiFrame(std::string_view name) {
    for (const RegionSet::Entry& entry : uiFrames()) {
        if (entry.name == name) {
            return entry.master;
        }
    }
    ADD_FAILURE() << "no frame " << name;
    static const Bitmap none;
    return none;
}

// Every name in spriteFrameNames() order except the outfit icons listed in outfitCategories().
std::vector<std::string> expectedFrameNames() {
    std::vector<std::string_view> icons;
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        for (const OutfitItem& item : category.items) {
            icons.push_back(item.iconFrame);
        }
    }
    std::vector<std::string> names;
    for (std::string_view name : spriteFrameNames()) {
        if (std::find(icons.begin(), icons.end(), name) == icons.end()) {
            names.emplace_back(name);
        }
    }
    return names;
}

float aspect(const Bitmap& bitmap) {
    // Width over height: 2.0 means twice as wide as tall.
    return static_cast<float>(bitmap.width()) / static_cast<float>(bitmap.height());
}

// Mean difference of the premultiplied pixels of two columns (or two rows).
float lineDifference(const Bitmap& bitmap, bool columns, int first, int second) {
    // Averages the absolute per-channel differences along a whole line. With columns true it
    // compares columns first and second down the height, otherwise rows across the width; 0 means
    // identical lines.
    const int length = columns ? bitmap.height() : bitmap.width();
    float total = 0.0f;
    for (int i = 0; i < length; ++i) {
        const float* a = columns ? bitmap.pixel(first, i) : bitmap.pixel(i, first);
        const float* b = columns ? bitmap.pixel(second, i) : bitmap.pixel(i, second);
        for (int channel = 0; channel < 4; ++channel) {
            total += std::fabs(a[channel] - b[channel]);
        }
    }
    return total / static_cast<float>(length * 4);
}

// Tiled edge to edge, the step from the last line to the first is no larger than any step inside.
void expectSeamless(const Bitmap& bitmap, bool columns) {
    // Finds the largest step between neighbouring lines inside the bitmap, then requires the wrap
    // step from the last line to the first to be no larger, within 1e-3.
    const int count = columns ? bitmap.width() : bitmap.height();
    float largestInside = 0.0f;
    for (int i = 0; i + 1 < count; ++i) {
        largestInside = std::max(largestInside, lineDifference(bitmap, columns, i, i + 1));
    }
    EXPECT_LE(lineDifference(bitmap, columns, count - 1, 0), largestInside + 1e-3f) << (columns ? "x" : "y");
}

// ---- The frame set -----------------------------------------------------------------------------

TEST(UiArtTest, AddsEverySheetFrameButTheOutfitIconsInTableOrder) {
    // Captures engine log output so the test can require that drawing logged nothing.
    test::LogCapture log;
    RegionSet sheet;
    addUiFrames(sheet);
    std::vector<std::string> added;
    for (const RegionSet::Entry& entry : sheet.entries()) {
        added.push_back(entry.name);
        // Every added frame has pixels.
        EXPECT_FALSE(entry.master.empty()) << entry.name;
    }
    EXPECT_EQ(added, expectedFrameNames());
    // The count of 62 pins the table size as well as the order.
    EXPECT_EQ(added.size(), 62u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST(UiArtTest, DrawsTheSameFramesEveryTime) {
    RegionSet again;
    addUiFrames(again);
    // A second, independent draw. Pixels are compared as 8-bit straight RGBA.
    const std::vector<RegionSet::Entry> second = again.entries();
    // Order and count must match, since frames are paired by index.
    ASSERT_EQ(second.size(), uiFrames().size());
    for (std::size_t i = 0; i < second.size(); ++i) {
        SCOPED_TRACE(second[i].name);
        EXPECT_EQ(second[i].master.toStraightRgba8(), uiFrames()[i].master.toStraightRgba8());
    }
}

// ---- Sizes and proportions ---------------------------------------------------------------------

TEST(UiArtTest, FramesShownTogetherShareTheirSize) {
    // Each group is measured against its first member, so all members share one width and one
    // height.
    const std::vector<std::vector<std::string_view>> groups{
        {"POPUPokButton.png", "POPUPnoButton.png", "POPUPoption1Button.png", "POPUPoption2Button.png"},
        {"panel/corner.png", "panel/cornerWithBacking.png", "panel/straight.png",
         "panel/straightWithBacking.png", "panel/backing.png"},
        {"miss.png", "missHousing.png"},
        {"iconBorder.png", "iconBacking.png", "itemEquipped.png", "itemSelected.png"},
    };
    for (const std::vector<std::string_view>& group : groups) {
        const Bitmap& first = uiFrame(group.front());
        for (std::string_view name : group) {
            SCOPED_TRACE(name);
            EXPECT_EQ(uiFrame(name).width(), first.width());
            EXPECT_EQ(uiFrame(name).height(), first.height());
        }
    }
    // The window corner must also be square.
    EXPECT_EQ(uiFrame("panel/corner.png").width(), uiFrame("panel/corner.png").height());
}

TEST(UiArtTest, ProportionsStayWithinWhatTheLayoutAllows) {
    struct Range {
        std::string_view name;
        float minAspect;
        float maxAspect;
    };
    // Ranges of width over height; the two laser strips must be 8 to 20 times as wide as tall.
    for (const Range& range : {Range{"logo.png", 2.0f, 3.5f}, Range{"multiBG.png", 1.2f, 1.36f},
                               Range{"poseStrip.png", 3.0f, 5.0f}, Range{"enemyLazor.png", 8.0f, 20.0f},
                               Range{"wirebodyLazor.png", 8.0f, 20.0f}}) {
        SCOPED_TRACE(range.name);
        EXPECT_GE(aspect(uiFrame(range.name)), range.minAspect);
        EXPECT_LE(aspect(uiFrame(range.name)), range.maxAspect);
    }
}

TEST(UiArtTest, SharePictureBorderKeepsThePictureAspectInEveryFolder) {
    const Bitmap& border = uiFrame("sharePicBorder.png");
    for (const Resolution& resolution : kResolutions) {
        SCOPED_TRACE(resolution.folder);
        // Uses the rounded sizes for each folder, so the ratio holds after scaledSide rounds each
        // side. 0.61666667 is 37/60.
        const float width = static_cast<float>(scaledSide(border.width(), resolution.scale));
        const float height = static_cast<float>(scaledSide(border.height(), resolution.scale));
        EXPECT_NEAR(height / width, 0.61666667f, 1e-5f);
    }
}

TEST(UiArtTest, PopupLeavesRoomForTheSharePictureBetweenItsBands) {
    const Bitmap& base = uiFrame("POPUPbase.png");
    const Bitmap& band = uiFrame("POPUPoverlaySegment.png");
    // The base height minus two band heights must be at least 0.586 of the base width.
    EXPECT_GE(static_cast<float>(base.height() - 2 * band.height()),
              0.586f * static_cast<float>(base.width()));
    EXPECT_LE(band.width(), base.width());
}

// ---- Colours -----------------------------------------------------------------------------------

TEST(UiArtTest, ArtTheGameTintsIsGrey) {
    for (std::string_view name :
         {"POPUPoverlaySegment.png", "POPUPoverlayLine.png", "iconBorder.png", "buttonShotDecal.png",
          "splatter1.png", "splatter2.png", "splatter3.png", "splatter4.png", "splatter5.png",
          "itemSelected.png", "panel/corner.png", "panel/straight.png", "panel/backing.png"}) {
        SCOPED_TRACE(name);
        const Bitmap& bitmap = uiFrame(name);
        int coloured = 0;
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                const Rgba colour = bitmap.colourAt(x, y);
                // Grey means red, green and blue within 1e-3 of each other. Fully transparent
                // pixels are never counted.
                const bool grey =
                    std::fabs(colour.r - colour.g) < 1e-3f && std::fabs(colour.g - colour.b) < 1e-3f;
                coloured += colour.a > 0.0f && !grey ? 1 : 0;
            }
        }
        EXPECT_EQ(coloured, 0);
    }
}

// ---- Pixels the game relies on -----------------------------------------------------------------

struct Probe {
    std::string_view name;
    int x;
    int y;
    Rgba expected; // only alpha is compared when it is 0
};

// Fully transparent; with alpha 0, the probe compares only alpha.
constexpr Rgba kClear = Rgba::grey(0.0f, 0.0f);
constexpr Rgba kBorderWhite = Rgba::grey(1.0f);
// Black at half alpha.
constexpr Rgba kHalfBlack = Rgba::grey(0.0f, 0.5f);

TEST(UiArtTest, PiecesAreOpaqueOrOpenWhereTheGameExpects) {
    const std::vector<Probe> probes{
        // The corner is the window's top-left: border along its top and left, rounded away at the
        // corner, open inside.
        {"panel/corner.png", 0, 0, kClear},
        {"panel/corner.png", 60, 10, kBorderWhite},
        {"panel/corner.png", 10, 60, kBorderWhite},
        {"panel/corner.png", 60, 60, kClear},
        {"panel/cornerWithBacking.png", 0, 0, kClear},
        {"panel/cornerWithBacking.png", 60, 60, kHalfBlack},
        // The edge is the window's left side.
        {"panel/straight.png", 10, 0, kBorderWhite},
        {"panel/straight.png", 10, 95, kBorderWhite},
        {"panel/straight.png", 60, 48, kClear},
        {"panel/straightWithBacking.png", 60, 48, kHalfBlack},
        {"panel/backing.png", 0, 0, kHalfBlack},
        {"panel/backing.png", 95, 95, kHalfBlack},
        // Frames around other art are open in the middle.
        {"iconBorder.png", 72, 72, kClear},
        {"iconBorder.png", 72, 9, kBorderWhite},
        {"itemSelected.png", 72, 72, kClear},
        {"sharePicBorder.png", 600, 370, kClear},
        // The side line is stretched, so it is solid from end to end.
        {"POPUPoverlayLine.png", 8, 0, kBorderWhite},
        {"POPUPoverlayLine.png", 8, 63, kBorderWhite},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(std::string(probe.name) + " at " + std::to_string(probe.x) + "," +
                     std::to_string(probe.y));
        const Rgba colour = uiFrame(probe.name).colourAt(probe.x, probe.y);
        // Alpha is always checked within 0.01. Colour is checked only where the probe expects a
        // visible pixel.
        EXPECT_NEAR(colour.a, probe.expected.a, 0.01f);
        if (probe.expected.a > 0.0f) {
            EXPECT_NEAR(colour.r, probe.expected.r, 0.01f);
            EXPECT_NEAR(colour.g, probe.expected.g, 0.01f);
            EXPECT_NEAR(colour.b, probe.expected.b, 0.01f);
        }
    }
}

// The window turns the edge piece by 90° for its top side; the corner's border must run on into
// it on both sides without a step.
TEST(UiArtTest, WindowCornerMeetsTheEdgePieces) {
    const Bitmap& corner = uiFrame("panel/corner.png");
    const Bitmap& edge = uiFrame("panel/straight.png");
    // Index of the corner's last row and column. The loop reads the edge piece at the same
    // indices, which relies on both pieces sharing one size, as the same-size group test checks.
    const int last = corner.width() - 1;
    for (int across = 0; across < corner.width(); ++across) {
        SCOPED_TRACE(across);
        // The corner's right column, read downward, must match the edge's bottom row, and the
        // corner's bottom row must match the edge's top row, channel by channel within 0.02.
        const float* cornerRight = corner.pixel(last, across);
        const float* cornerBottom = corner.pixel(across, last);
        const float* topEdgeLeft = edge.pixel(across, last);
        const float* leftEdgeTop = edge.pixel(across, 0);
        for (int channel = 0; channel < 4; ++channel) {
            EXPECT_NEAR(cornerRight[channel], topEdgeLeft[channel], 0.02f);
            EXPECT_NEAR(cornerBottom[channel], leftEdgeTop[channel], 0.02f);
        }
    }
}

TEST(UiArtTest, RepeatingArtIsSeamless) {
    // The background tile is 256 pixels square and must wrap in both directions, while the pose
    // strips only need to wrap across.
    const Bitmap tile = drawBackgroundTile();
    EXPECT_EQ(tile.width(), 256);
    EXPECT_EQ(tile.height(), 256);
    expectSeamless(tile, true);
    expectSeamless(tile, false);
    expectSeamless(uiFrame("poseStrip.png"), true);
    expectSeamless(uiFrame("poseStripBacking.png"), true);
}

// ---- Files -------------------------------------------------------------------------------------

class UiArtFilesTest : public AssetRootFixture {};

TEST_F(UiArtFilesTest, ImagesLoadInEveryFolderAtTheFolderScale) {
    AssetWriter writer(_assets->path());
    ASSERT_TRUE(writeUiImages(writer));
    for (const ImageFile& file : imageFiles()) {
        SCOPED_TRACE(file.name);
        const std::string name(file.name);
        // Files not made per resolution are looked up only in common and just need to decode.
        if (!file.perResolution) {
            FileUtils::getInstance()->setSearchPaths({"common"});
            Image image;
            ASSERT_TRUE(image.initWithImageFile(name));
            EXPECT_GT(image.getWidth(), 0);
            continue;
        }
        // The first folder in kResolutions supplies the master size from which every folder's copy
        // is scaled.
        FileUtils::getInstance()->setSearchPaths({std::string(kResolutions.front().folder)});
        Image master;
        ASSERT_TRUE(master.initWithImageFile(name));
        for (const Resolution& resolution : kResolutions) {
            SCOPED_TRACE(resolution.folder);
            FileUtils::getInstance()->setSearchPaths({std::string(resolution.folder)});
            Image image;
            ASSERT_TRUE(image.initWithImageFile(name));
            EXPECT_EQ(image.getWidth(), scaledSide(master.getWidth(), resolution.scale));
            EXPECT_EQ(image.getHeight(), scaledSide(master.getHeight(), resolution.scale));
        }
    }
    // The credits image in ipadhd must be no wider than 1.25 times its height.
    FileUtils::getInstance()->setSearchPaths({"ipadhd"});
    Image credits;
    ASSERT_TRUE(credits.initWithImageFile("credits.png"));
    EXPECT_LE(static_cast<float>(credits.getWidth()) / static_cast<float>(credits.getHeight()), 1.25f);
}

TEST_F(UiArtFilesTest, ImageFilesAreTheSameEveryTime) {
    // Two subfolders of one root, written one after the other. They must produce the same file
    // list, then the same bytes in every file.
    AssetWriter first(_assets->fullPath("first/"));
    AssetWriter second(_assets->fullPath("second/"));
    ASSERT_TRUE(writeUiImages(first));
    ASSERT_TRUE(writeUiImages(second));
    ASSERT_EQ(first.written(), second.written());
    expectSameFiles(first.written(), first.root(), second.root());
}

// The store window may open its pieces as files or as frames: both must give the same pixels.
TEST_F(UiArtFilesTest, PanelFilesMatchTheirPackedFrames) {
    AssetWriter writer(_assets->path());
    ASSERT_TRUE(writeUiImages(writer));
    RegionSet panels;
    for (const RegionSet::Entry& entry : uiFrames()) {
        if (entry.name.starts_with("panel/")) {
            panels.add(entry.name, entry.master);
        }
    }
    for (const Resolution& resolution : kResolutions) {
        SCOPED_TRACE(resolution.folder);
        // Packs only the panel pieces, with the same arguments for each folder. Each packed region
        // is cut from its page and PNG-encoded, and the file in that folder must hold exactly
        // those bytes.
        const std::optional<RegionPages> packed = panels.pack(resolution.scale, 1024, 1);
        ASSERT_TRUE(packed.has_value());
        for (const PlacedRegion& region : packed->regions) {
            SCOPED_TRACE(region.name);
            const Bitmap cut =
                packed->pages[region.page].cropped(region.x, region.y, region.width, region.height);
            const std::vector<unsigned char> expected = cut.encodePng();
            EXPECT_EQ(fileBytes(_assets->fullPath(std::string(resolution.folder) + "/" + region.name)),
                      std::string(expected.begin(), expected.end()));
        }
    }
}

TEST_F(UiArtFilesTest, FramesLoadByNameThroughTheSheet) {
    // Copies the cached frames into a fresh set, written once as the sheet and read back in every
    // folder.
    RegionSet sheet;
    for (const RegionSet::Entry& entry : uiFrames()) {
        sheet.add(entry.name, entry.master);
    }
    AssetWriter writer(_assets->path());
    ASSERT_TRUE(writeSpriteSheet(writer, sheet, std::string(kSpriteSheetName)));
    for (const Resolution& resolution : kResolutions) {
        SCOPED_TRACE(resolution.folder);
        FileUtils::getInstance()->setSearchPaths({std::string(resolution.folder)});
        // Cleared for each folder so the lookups use that folder's plist.
        SpriteFrameCache::destroyInstance();
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(kSpriteSheetName) +
                                                                             ".plist"));
        // Every expected name must be found and sized as its cached master scaled for the folder.
        for (const std::string& name : expectedFrameNames()) {
            SCOPED_TRACE(name);
            SpriteFrame* loaded = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->getRectInPixels().size.width,
                      scaledSide(uiFrame(name).width(), resolution.scale));
            EXPECT_EQ(loaded->getRectInPixels().size.height,
                      scaledSide(uiFrame(name).height(), resolution.scale));
        }
    }
}

} // namespace
} // namespace kovra::assetgen
