// The skeleton-data cache: one read per file, remembered failures, a missing atlas, exact names,
// and data shared by every node built from it.
#include "game/shell/SkeletonCache.h"

#include "engine/platform/FileUtils.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/shell/AppDelegate.h"
#include "tests/support/AssetTreeWithout.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

// Launched on a linked copy of the asset tree, so that files can come and go under the cache.
class SkeletonCacheTest : public ::testing::Test {
protected:
    void SetUp() override { game.launch(); }

    void removeAsset(const std::string& relative) {
        fs::remove(assets.root() + relative);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    void addAsset(const std::string& relative, const std::string& copyOf) {
        fs::create_symlink(fs::read_symlink(assets.root() + copyOf), assets.root() + relative);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    AssetTreeWithout assets{GameHarness::generatedAssetRoot(), {}};
    GameHarness game{kFrameHd, assets.root()};
    SkeletonCache cache{"s1.atlas"};
};

TEST_F(SkeletonCacheTest, AFileIsReadOnceAndSharedByEveryNode) {
    skSkeletonData* data = cache.get("hatButton.json");
    ASSERT_NE(data, nullptr);
    removeAsset("json/hatButton.json");
    EXPECT_EQ(cache.get("hatButton.json"), data);
    EXPECT_EQ(cache.entries().size(), 1u);

    auto* first = skel::SkeletonAnimation::createWithData(data);
    auto* second = skel::SkeletonAnimation::createWithData(data);
    EXPECT_EQ(first->getSkeleton()->data, data);
    EXPECT_EQ(second->getSkeleton()->data, data);
}

TEST_F(SkeletonCacheTest, AMissingFileIsRememberedAsEmpty) {
    EXPECT_EQ(cache.get("later.json"), nullptr);
    addAsset("json/later.json", "json/hatButton.json");
    EXPECT_EQ(cache.get("later.json"), nullptr);
    EXPECT_EQ(game.logs().count("later.json not found"), 1);
}

TEST_F(SkeletonCacheTest, NamesMatchExactly) {
    skSkeletonData* plain = cache.get("hatButton.json");
    skSkeletonData* withFolder = cache.get("json/hatButton.json");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(withFolder, nullptr);
    EXPECT_NE(plain, withFolder);
    EXPECT_EQ(cache.entries().size(), 2u);
}

TEST_F(SkeletonCacheTest, WithoutItsAtlasAFileIsEmptyAndTheAtlasIsTriedAgainOnTheNextMiss) {
    const fs::path atlas = fs::read_symlink(assets.root() + "hd/s1.atlas");
    removeAsset("hd/s1.atlas");
    EXPECT_EQ(cache.get("hatButton.json"), nullptr);
    EXPECT_EQ(game.logs().count("atlas s1.atlas cannot be read; hatButton.json has no data"), 1);
    fs::create_symlink(atlas, assets.root() + "hd/s1.atlas");
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_NE(cache.get("shoesButton.json"), nullptr);
    EXPECT_EQ(cache.get("hatButton.json"), nullptr);
}

// A skeleton or the atlas, listed in the install and gone while the game runs (a round's enemy, a page's
// buttons, read when first shown), is named as a broken install once, though the cache asks for it before
// reading it.
TEST_F(SkeletonCacheTest, AListedFileThatVanishedIsNamedAsABrokenInstall) {
    struct Case {
        const char* vanished;
        const char* skeleton;
    };
    const Case cases[] = {{"json/topEnemyPistols.json", "topEnemyPistols.json"},
                          {"hd/s1.atlas", "hatButton.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vanished);
        const fs::path kept = fs::read_symlink(assets.root() + c.vanished);
        removeAsset(c.vanished);
        // Asked for by two caches: named once all the same.
        for (int asked = 0; asked < 2; ++asked) {
            SkeletonCache fresh{"s1.atlas"};
            EXPECT_EQ(fresh.get(c.skeleton), nullptr);
        }
        const std::string named = "The game's own file " + fs::canonical(assets.root()).string() + "/" +
                                  c.vanished + " is missing; the install is broken";
        EXPECT_EQ(game.logs().count(named), 1) << named;
        EXPECT_EQ(game.logs().count("skeleton file " + std::string(c.skeleton) + " not found"), 0)
            << "one line names it";
        fs::create_symlink(kept, assets.root() + c.vanished);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    EXPECT_TRUE(FileUtils::brokenInstallNamed());
}

TEST_F(SkeletonCacheTest, AMalformedAtlasLeavesEveryFileEmpty) {
    removeAsset("hd/s1.atlas");
    addAsset("hd/s1.atlas", "sfx/buttonClick.caf");
    EXPECT_EQ(cache.get("hatButton.json"), nullptr);
    EXPECT_EQ(game.logs().count("atlas s1.atlas cannot be read"), 1);
}

} // namespace
} // namespace kovra::test
