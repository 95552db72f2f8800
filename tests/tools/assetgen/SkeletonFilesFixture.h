// A test suite's own asset root holding generated skeleton files and their atlas "s1", made once per
// suite and read back through the engine the way the game reads them; and an animation's pose at a
// given time.
#pragma once

#include "tools/assetgen/AssetWriter.h"
#include "tools/assetgen/RegionSet.h"
#include "tools/assetgen/SpriteSheetWriter.h"

#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/TempAssetRoot.h"
#include "tests/tools/assetgen/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::assetgen {

using SkeletonFilesWriter = bool (*)(AssetWriter&, RegionSet&);

// The pose of the animation at the time, from the set-up pose, as the runtime applies it.
inline void applyAt(skel::SkeletonAnimation* node, const skAnimation* animation, float time) {
    skSkeleton* skeleton = node->getSkeleton();
    skSkeleton_setToSetupPose(skeleton);
    skAnimation_apply(animation, skeleton, -1.0f, time, 0, nullptr);
    skSkeleton_updateWorldTransform(skeleton);
}

// Each test gets a director for the texture cache and finds "json" and "hd" first, as the game does
// on a screen of the "hd" folder.
template <SkeletonFilesWriter Write> class SkeletonFilesFixture : public test::SceneFixture {
protected:
    static void SetUpTestSuite() {
        s_assets = new test::TempAssetRoot("kovra-skeleton-files");
        AssetWriter writer(s_assets->path());
        s_generated = writeWithAtlas(writer);
    }

    static void TearDownTestSuite() {
        delete s_assets;
        s_assets = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(s_generated);
        test::SceneFixture::SetUp();
        FileUtils::getInstance()->setSearchPaths({"json", "hd"});
    }

    // Puts the node, held still, alone into a new scene and draws a frame of it.
    void show(skel::SkeletonAnimation* node) {
        node->setTimeScale(0.0f);
        SceneFixture::show(node);
    }

    // Generates everything again elsewhere: every file written has the same bytes as the suite's.
    static void expectSameBytesAgain() {
        test::TempAssetRoot other("kovra-skeleton-files-again");
        AssetWriter writer(other.path());
        ASSERT_TRUE(writeWithAtlas(writer));
        expectSameFiles(writer.written(), s_assets->path(), other.path());
    }

private:
    static bool writeWithAtlas(AssetWriter& writer) {
        RegionSet atlas;
        return Write(writer, atlas) && writeSkeletonAtlas(writer, atlas, "s1");
    }

    static inline test::TempAssetRoot* s_assets = nullptr;
    static inline bool s_generated = false;
};

} // namespace kovra::assetgen
