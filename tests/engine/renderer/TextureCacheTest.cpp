// TextureCache on an asset root made by the test: sharing by full path, files that can't become
// textures, removal, the report, decoding ahead on workers, and the loader thread delivering through
// a scheduler the test steps.
#include "engine/renderer/TextureCache.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/Image.h"
#include "engine/platform/ImageWriter.h"
#include "engine/renderer/Texture2D.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Records what the asynchronous callbacks were handed.
struct Deliveries {
    TextureCache::Callback callback() {
        return [this](Texture2D* texture) {
            textures.push_back(texture);
        };
    }
    std::vector<Texture2D*> textures;
};

// An asset root with "a.png", "ui/b.png" (4 × 4 RGBA) and "broken.png" (not an image), found
// through KOVRA_ASSETS; a scheduler the test steps and a cache on it.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
        _assets.emplace("kovra-textures");
        ASSERT_FALSE(_assets->path().empty());
        ASSERT_NE(FileUtils::getInstance(), nullptr);
        const std::vector<unsigned char> pixels(4 * 4 * 4, 0x80);
        const std::vector<unsigned char> png = encodePng(pixels.data(), 4, 4, 4);
        write("a.png", std::string(png.begin(), png.end()));
        write("ui/b.png", std::string(png.begin(), png.end()));
        write("broken.png", "this is not an image");
        cache = new TextureCache(scheduler);
    }

    void TearDown() override {
        cache->release();
        scheduler->release();
        _assets.reset();
    }

    void write(const std::string& relative, const std::string& contents) const {
        _assets->write(relative, contents);
    }

    std::string fullPath(const std::string& relative) const { return _assets->fullPath(relative); }

    // Frames of the scheduler; the delivery's timer starts on its second step, then hands over one
    // result per frame.
    void stepFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            scheduler->update(1.0f / 60.0f);
        }
    }

    AutoreleasePool pool{"TextureCacheTest"};
    Scheduler* scheduler = new Scheduler();
    TextureCache* cache = nullptr;

private:
    std::optional<test::TempAssetRoot> _assets;
};

// ---- Synchronous loading ----

TEST_F(TextureCacheTest, NamesOfOneFileShareOneTexture) {
    Texture2D* byName = cache->addImage("a.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(cache->addImage(fullPath("a.png")), byName);
    EXPECT_EQ(cache->getTextureForKey("a.png"), byName);
    EXPECT_EQ(cache->getTextureForKey(fullPath("a.png")), byName);
    EXPECT_EQ(byName->getReferenceCount(), 1u);
    EXPECT_EQ(byName->getPixelsWide(), 4);
    EXPECT_NE(cache->addImage("ui/b.png"), byName);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 2>");
}

// The image names the file in its one log line; no entry (null or otherwise) stays behind.
TEST_F(TextureCacheTest, AFileThatIsNotATextureLeavesNoEntry) {
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"not an image", "broken.png"},
        {"missing", "missing.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        EXPECT_EQ(cache->addImage(c.file), nullptr);
        EXPECT_EQ(capture.count(c.file), 1);
        EXPECT_EQ(cache->getTextureForKey(c.file), nullptr);
        EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    }
    EXPECT_EQ(cache->addImage(""), nullptr);
}

TEST_F(TextureCacheTest, AnImageTheGPUCannotTakeLeavesNoEntry) {
    GPUInfo info = queryGPUInfo();
    info.maxTextureSize = 2;
    Configuration::getInstance()->gatherGPUInfo(info);
    test::LogCapture capture;
    EXPECT_EQ(cache->addImage("a.png"), nullptr);
    EXPECT_EQ(capture.count(fullPath("a.png")), 1);
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
}

TEST_F(TextureCacheTest, AnImageIsStoredUnderItsKeyOnce) {
    const std::vector<unsigned char> white(16, 0xFF);
    const std::vector<unsigned char> black(64, 0x00);
    Image first;
    ASSERT_TRUE(first.initWithRawData(white.data(), 16, 2, 2, 8));
    Image second;
    ASSERT_TRUE(second.initWithRawData(black.data(), 64, 4, 4, 8));
    Texture2D* stored = cache->addImage(&first, "/kv_2x2_white_image");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(cache->addImage(&second, "/kv_2x2_white_image"), stored);
    EXPECT_EQ(stored->getPixelsWide(), 2);
    pool.clear();
    EXPECT_EQ(stored->getReferenceCount(), 1u);
    EXPECT_EQ(cache->addImage(nullptr, "other"), nullptr);
}

TEST_F(TextureCacheTest, TexturesAreRemovedByKeyByUseAndAll) {
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("ui/b.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->retain(); // a node still uses it
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("a.png"), a);
    EXPECT_EQ(cache->getTextureForKey("ui/b.png"), nullptr);

    cache->removeTextureForKey("a.png");
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();

    ASSERT_NE(cache->addImage("a.png"), nullptr);
    ASSERT_NE(cache->addImage("ui/b.png"), nullptr);
    cache->removeTexture(cache->getTextureForKey("ui/b.png"));
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, TheReportListsEachTextureAndTheTotal) {
    Texture2D* a = cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache->getCachedTextureInfo(),
              "\"" + fullPath("a.png") + "\" rc=1 id=" + std::to_string(a->getName()) +
                  " 4 x 4 @ 32 bpp => 0 KB\n"
                  "TextureCache dumpDebugInfo: 1 textures, for 0 KB (0.00 MB)\n");
}

// ---- Decoding ahead ----

// A file decoded ahead is decoded once: its first addImage takes the worker's result, so a file
// that does not decode is logged once, by the worker, and a good one becomes a texture as usual.
TEST_F(TextureCacheTest, TheFirstUseTakesTheDecodeAhead) {
    test::LogCapture capture;
    cache->decodeAhead({fullPath("a.png"), fullPath("broken.png")});
    cache->decodeAhead({fullPath("broken.png")}); // being decoded already
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(capture.count("broken.png"), 1);
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(cache->getTextureForKey(fullPath("a.png")), texture);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, ForgottenOrRefusedDecodesAheadAreNotUsed) {
    test::LogCapture capture;
    cache->addImage("a.png");
    cache->decodeAhead({fullPath("broken.png"), "ui/b.png", fullPath("a.png")});
    EXPECT_EQ(capture.count("ui/b.png is decoded ahead only by its full path"), 1);
    cache->forgetDecodesAhead();
    EXPECT_EQ(capture.count("broken.png"), 1);
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(capture.count("broken.png"), 2) << "decoded again";
    EXPECT_NE(cache->addImage("ui/b.png"), nullptr);
}

// The cache waits for its workers when it goes, whether or not their images were taken.
TEST_F(TextureCacheTest, AnUntakenDecodeAheadIsJoinedWhenTheCacheGoes) {
    auto* own = new TextureCache(scheduler);
    own->decodeAhead({fullPath("a.png"), fullPath("ui/b.png")});
    own->release();
}

// ---- Asynchronous loading ----

TEST_F(TextureCacheTest, AnAsynchronousLoadArrivesThroughTheScheduler) {
    Deliveries deliveries;
    cache->addImageAsync("a.png", deliveries.callback());
    cache->waitForQuit(); // the loader finishes the queued request before it leaves
    stepFrames(1);
    EXPECT_TRUE(deliveries.textures.empty());
    stepFrames(1);
    ASSERT_EQ(deliveries.textures.size(), 1u);
    EXPECT_NE(deliveries.textures[0], nullptr);
    EXPECT_EQ(cache->getTextureForKey("a.png"), deliveries.textures[0]);

    cache->addImageAsync("a.png", deliveries.callback()); // stored: called back at once
    ASSERT_EQ(deliveries.textures.size(), 2u);
    EXPECT_EQ(deliveries.textures[1], deliveries.textures[0]);
}

TEST_F(TextureCacheTest, RequestsForOneFileGetOneTextureOneFramePerResult) {
    Deliveries deliveries;
    cache->addImageAsync("a.png", deliveries.callback());
    cache->addImageAsync(fullPath("a.png"), deliveries.callback());
    cache->addImageAsync("ui/b.png", deliveries.callback());
    cache->waitForQuit();
    stepFrames(2);
    EXPECT_EQ(deliveries.textures.size(), 1u);
    stepFrames(2);
    ASSERT_EQ(deliveries.textures.size(), 3u);
    EXPECT_EQ(deliveries.textures[0], cache->getTextureForKey("a.png"));
    EXPECT_EQ(deliveries.textures[1], deliveries.textures[0]);
    EXPECT_EQ(deliveries.textures[2], cache->getTextureForKey("ui/b.png"));
    EXPECT_NE(deliveries.textures[2], nullptr);
}

// Dropped silently, the request would never be answered and its delivery would run for ever.
TEST_F(TextureCacheTest, AnUndecodableFileIsAnsweredWithNull) {
    Deliveries deliveries;
    test::LogCapture capture;
    cache->addImageAsync("broken.png", deliveries.callback());
    cache->addImageAsync("missing.png", deliveries.callback());
    cache->waitForQuit();
    stepFrames(3);
    EXPECT_EQ(deliveries.textures, (std::vector<Texture2D*>{nullptr, nullptr}));
    EXPECT_EQ(capture.count("broken.png"), 1);
    EXPECT_EQ(capture.count("missing.png"), 1);
    EXPECT_EQ(cache->getTextureForKey("broken.png"), nullptr);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, UnboundCallbacksAreNotCalledButTexturesAreStored) {
    Deliveries deliveries;
    cache->addImageAsync("a.png", deliveries.callback());
    cache->addImageAsync("ui/b.png", deliveries.callback());
    cache->waitForQuit();
    cache->unbindImageAsync("ui/b.png");
    stepFrames(3);
    EXPECT_EQ(deliveries.textures, (std::vector<Texture2D*>{cache->getTextureForKey("a.png")}));
    EXPECT_NE(cache->getTextureForKey("ui/b.png"), nullptr);

    cache->removeAllTextures();
    cache->addImageAsync("a.png", deliveries.callback());
    cache->waitForQuit();
    cache->unbindAllImageAsync();
    stepFrames(2);
    EXPECT_EQ(deliveries.textures.size(), 1u);
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);
}

// A request or quit sent while the loader is between looking at its queue and sleeping must not be
// lost: either would leave waitForQuit joining a sleeping thread for ever.
TEST_F(TextureCacheTest, TheLoaderNeverMissesAWakeUp) {
    for (int round = 0; round < 1000; ++round) {
        auto* own = new TextureCache(scheduler);
        Deliveries deliveries;
        own->addImageAsync("a.png", deliveries.callback());
        if (round % 2 == 0) {
            own->waitForQuit();
        }
        own->release(); // joins when waitForQuit has not
    }
    cache->waitForQuit(); // never started
    cache->waitForQuit();
}

} // namespace
} // namespace kovra
