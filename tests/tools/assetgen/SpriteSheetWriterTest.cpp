// The sheet and atlas the generator writes, read back by the engine's own readers in every
// resolution folder.
#include "tools/assetgen/SpriteSheetWriter.h"

#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/skeleton/Atlas.h"
#include "tests/support/HeadlessGL.h"
#include "tests/tools/assetgen/GeneratedFiles.h"

#include <gtest/gtest.h>

namespace kovra::assetgen {
namespace {

// A single-colour bitmap, enough to check names and sizes without depending on pixel content.
Bitmap solidBitmap(int width, int height, uint32_t colour) {
    Bitmap bitmap(width, height);
    bitmap.clear(Rgba::hex(colour));
    return bitmap;
}

// Names with a folder, a space and no extension, plus a long thin strip, so exact-name lookups and
// non-square sizes are both exercised.
const std::vector<std::tuple<std::string, int, int>> kRegions{
    {"header buttons/HEADERmulti.png", 128, 128}, {"enemyLazor.png", 300, 24}, {"wirebody/torso", 40, 150}};

void addRegions(RegionSet& set) {
    for (const auto& [name, width, height] : kRegions) {
        set.add(name, solidBitmap(width, height, 0xFF8000));
    }
}

class SpriteSheetWriterTest : public AssetRootFixture {};

TEST_F(SpriteSheetWriterTest, SheetFramesLoadByNameAtEachFolderScale) {
    AssetWriter writer(_assets->path());
    RegionSet frames;
    addRegions(frames);
    ASSERT_TRUE(writeSpriteSheet(writer, frames, "s2"));
    for (const Resolution& resolution : kResolutions) {
        SCOPED_TRACE(resolution.folder);
        FileUtils::getInstance()->setSearchPaths({std::string(resolution.folder)});
        // Dropping the cache before each folder makes the lookups come from that folder's plist
        // and not from frames loaded earlier.
        SpriteFrameCache::destroyInstance();
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist"));
        for (const auto& [name, width, height] : kRegions) {
            SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
            ASSERT_NE(frame, nullptr) << name;
            // Each frame's pixel size is the master size scaled with scaledSide for the folder.
            EXPECT_EQ(frame->getRectInPixels().size.width, scaledSide(width, resolution.scale)) << name;
            EXPECT_EQ(frame->getRectInPixels().size.height, scaledSide(height, resolution.scale)) << name;
            EXPECT_FALSE(frame->isRotated());
        }
    }
}

TEST_F(SpriteSheetWriterTest, AtlasRegionsLoadWithTheirPixelRectangles) {
    AssetWriter writer(_assets->path());
    RegionSet regions;
    addRegions(regions);
    ASSERT_TRUE(writeSkeletonAtlas(writer, regions, "s1"));
    for (const Resolution& resolution : kResolutions) {
        SCOPED_TRACE(resolution.folder);
        const std::string path = _assets->fullPath(std::string(resolution.folder) + "/s1.atlas");
        // Read with the skeleton runtime's own atlas parser from the full path of each folder's
        // copy.
        skAtlas* atlas = skAtlas_createFromFile(path.c_str(), nullptr);
        ASSERT_NE(atlas, nullptr);
        for (const auto& [name, width, height] : kRegions) {
            const skAtlasRegion* region = skAtlas_findRegion(atlas, name.c_str());
            ASSERT_NE(region, nullptr) << name;
            EXPECT_EQ(region->width, scaledSide(width, resolution.scale));
            EXPECT_EQ(region->height, scaledSide(height, resolution.scale));
            // The original size equals the packed size, so no region is trimmed, and the texture
            // coordinate u is x divided by the page width.
            EXPECT_EQ(region->originalWidth, region->width);
            EXPECT_NEAR(region->u, static_cast<float>(region->x) / region->page->width, 1e-6f);
        }
        // Each folder's atlas is disposed before the next one is created.
        skAtlas_dispose(atlas);
    }
}

TEST(SpriteSheetTextTest, DescribesFramesInFormatTwo) {
    RegionPages packed;
    packed.pages.emplace_back(64, 32);
    // One region on page 0 at (2,4), 10×12 in size, on a 64×32 page.
    packed.regions.push_back({"a.png", 0, 2, 4, 10, 12});
    const std::string text = spriteSheetText(packed, "s2.png");
    // Checks the frame rectangle, a zero offset, the source size, format 2, the texture name and
    // size, and an unrotated frame. Each string may appear anywhere in the text.
    for (const char* expected : {"<key>a.png</key>", "<string>{{2,4},{10,12}}</string>",
                                 "<string>{0,0}</string>", "<string>{10,12}</string>", "<integer>2</integer>",
                                 "<string>s2.png</string>", "<string>{64,32}</string>", "<false/>"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

} // namespace
} // namespace kovra::assetgen
