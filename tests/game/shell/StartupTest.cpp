// Start-up at every frame size (search paths, scales, preloads, the first scene, a clean log), the
// session state it sets, the first frame and what was made on threads for it, missing assets, and
// the application's lifecycle.
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/linux/KASoundEngine.h"
#include "engine/audio/linux/OpenALDevice.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/FrontEndScene.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/ResolutionChoice.h"
#include "game/shell/SceneTags.h"
#include "game/shell/StartupAssets.h"
#include "tests/support/AssetTreeWithout.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kovra::test {
namespace {

using Kind = KovraAudio::AudioRequest::Kind;

const std::vector<std::string> kCommonFolders{"json", "common", "Defaults", "music", "sfx", "particles"};

// The log lines of a failed load; a clean start-up has none.
int failureLines(const LogCapture& logs) {
    return logs.count("not found") + logs.count("cannot") + logs.count("unable") + logs.count("error");
}

bool isAnimating() {
    return static_cast<DisplayLinkDirector*>(Director::getInstance())->isAnimationRunning();
}

std::vector<std::string> preloadedEffects(GameHarness& game) {
    std::vector<std::string> preloaded;
    for (const KovraAudio::AudioRequest& request : game.audio().requests()) {
        if (request.kind == Kind::PreloadEffect) {
            preloaded.push_back(request.file);
        }
    }
    return preloaded;
}

std::vector<std::string> expectedEffects() {
    std::vector<std::string> effects;
    for (const std::string_view effect : kPreloadedEffects) {
        effects.push_back(std::string(effect) + ".caf");
    }
    return effects;
}

// The keys of the stored textures made from PNG files: one per line of the cache's report, quoted.
std::set<std::string> pngTextures() {
    std::istringstream report(Director::getInstance()->getTextureCache()->getCachedTextureInfo());
    std::set<std::string> keys;
    for (std::string line; std::getline(report, line);) {
        const std::size_t end = line.find('"', 1);
        if (line.rfind('"', 0) == 0 && end != std::string::npos && line.compare(end - 4, 4, ".png") == 0) {
            keys.insert(line.substr(1, end - 1));
        }
    }
    return keys;
}

// ---- Start-up at each frame size ----

struct StartupCase {
    FrameSize frame;
    std::vector<std::string> folders;
    float contentScale;
};

class StartupAtFrame : public testing::TestWithParam<StartupCase> {
protected:
    GameHarness game{GetParam().frame};
};

TEST_P(StartupAtFrame, LoadsEverythingFromItsFoldersAndRunsTheFrontEnd) {
    const StartupCase& c = GetParam();
    game.launch();

    std::vector<std::string> expectedPaths;
    for (const std::vector<std::string>* folders : {&kCommonFolders, &c.folders}) {
        for (const std::string& folder : *folders) {
            expectedPaths.push_back(folder + "/");
        }
    }
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    paths.resize(std::min(paths.size(), expectedPaths.size()));
    EXPECT_EQ(paths, expectedPaths);
    EXPECT_FLOAT_EQ(Director::getInstance()->getContentScaleFactor(), c.contentScale);
    EXPECT_FLOAT_EQ(game.app().screenAspect,
                    static_cast<float>(c.frame.width) / static_cast<float>(c.frame.height));
    EXPECT_EQ(game.app().winSize, Director::getInstance()->getWinSize());
    EXPECT_DOUBLE_EQ(Director::getInstance()->getAnimationInterval(), 1.0 / 60);

    const auto& skeletons = game.app().skeletonCache.entries();
    ASSERT_EQ(skeletons.size(), kPreloadedSkeletons.size());
    for (std::size_t i = 0; i < skeletons.size(); ++i) {
        EXPECT_EQ(skeletons[i].first, kPreloadedSkeletons[i]);
        EXPECT_NE(skeletons[i].second, nullptr) << skeletons[i].first;
    }
    EXPECT_EQ(preloadedEffects(game), expectedEffects());

    ASSERT_NE(game.runningScene(), nullptr);
    EXPECT_NE(game.runningScene()->getChildByTag(kFrontEndLayerTag), nullptr);
    EXPECT_EQ(failureLines(game.logs()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FrameSizes, StartupAtFrame,
    testing::Values(StartupCase{kFrameHd, {"hd"}, 1.0f}, StartupCase{kFrameIpad, {"ipad", "hd"}, 1.0f},
                    StartupCase{kFrameIpadHd, {"ipadhd"}, 1.0f},
                    StartupCase{kFrameWideHd, {"hd"}, 1.1764705f},
                    StartupCase{kFrameSixPlus, {"sixplus"}, 0.75f}, StartupCase{kFrameSd, {"sd"}, 1.0f}),
    [](const testing::TestParamInfo<StartupCase>& info) { return frameSizeName(info.param.frame); });

// ---- Session state ----

class StartupTest : public GameTest {};

TEST_F(StartupTest, SetsTheSessionStateAndSeedsTheCLibraryWithZero) {
    std::srand(0);
    const int firstDraw = std::rand();
    game.app().bonusRoundDue = true;
    game.app().checkSaveOnRead = false;
    game.app().alertsPermitted = true;
    // Alerts not permitted, so becoming active after launch leaves the flag as start-up set it.
    installFake<FakeNotifications>(game.app().platform.notifications)->allowed = false;
    game.launch();
    EXPECT_EQ(std::rand(), firstDraw);
    const AppDelegate& app = game.app();
    EXPECT_EQ(app.currentMusic, 0) << "the title page starts the title track";
    EXPECT_TRUE(app.checkSaveOnRead);
    EXPECT_FALSE(app.bonusRoundDue);
    EXPECT_FALSE(app.preBonusPopupShown);
    EXPECT_FALSE(app.postBonusPopupDue);
    EXPECT_FALSE(app.alertsPermitted);
    EXPECT_FALSE(Director::getInstance()->isDisplayStats());
    EXPECT_EQ(AppDelegate::get(), &app);
}

// A minimised window at launch reports no size: start-up lays out for the default window rather
// than dividing by zero.
TEST_F(StartupTest, AFrameWithoutSizeIsLaidOutAsTheDefaultWindow) {
    Director::getInstance()->getOpenGLView()->setFrameSize(0, 0);
    game.launch();
    EXPECT_EQ(game.logs().count("the frame is 0x0; laying out for 1136x640"), 1);
    EXPECT_FLOAT_EQ(game.app().screenAspect, 1136.0f / 640.0f);
    EXPECT_EQ(game.app().screenClass, 1);
}

// ---- The first frame ----

// The first frame is the title page drawn with its art, and that art is exactly what was decoded
// ahead while the surface was made: nothing the first frame shows waited for a decode on the main
// thread, and nothing decoded ahead was left over.
TEST_F(StartupTest, TheFirstFrameShowsTheTitlePageWithTheArtDecodedAhead) {
    game.launch();
    auto* frontEnd = dynamic_cast<FrontEndScene*>(game.runningScene()->getChildByTag(kFrontEndLayerTag));
    ASSERT_NE(frontEnd, nullptr);
    EXPECT_EQ(frontEnd->currentState, kStateTitle);
    const Color4B tile = game.pixel({2, game.app().winSize.height / 2});
    EXPECT_NE(tile, Color4B::BLACK) << "the background tile";
    EXPECT_NE(game.pixel(frontEnd->logo->getPosition()), tile) << "the logo";

    // Found as the host's announcement of the surface found them, before the search paths were set.
    const std::vector<std::string> searchPaths =
        searchPathsFor(chooseResolution(kFrameHd.width, kFrameHd.height));
    std::set<std::string> decodedAhead;
    for (const std::string_view image : kFirstScreenImages) {
        decodedAhead.insert(FileUtils::getInstance()->fullPathInSearchPaths(std::string(image), searchPaths));
    }
    EXPECT_EQ(pngTextures(), decodedAhead);
}

// The audio manager (the OpenAL devices) is made on a thread while the surface is made, and launching
// waits for it: with a device that takes its time to open, so that the thread finishes last, every
// effect is still preloaded in order and sounds, and the title track plays from the first frame.
TEST_F(StartupTest, SoundsAreInPlaceWhenTheAudioThreadFinishesLast) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> openedOnAThread{false};
    KASoundEngine::setDeviceOpener([mainThread, &openedOnAThread] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        openedOnAThread = std::this_thread::get_id() != mainThread;
        return OpenALDevice::openLoopback();
    });
    game.launch();
    EXPECT_TRUE(openedOnAThread);
    EXPECT_EQ(preloadedEffects(game), expectedEffects());
    EXPECT_EQ(game.audio().musicStarts("title.aifc"), 1);
    EXPECT_GT(mixLoudness(), 0.0f) << "the title track";

    KovraAudio::SimpleAudioEngine::getInstance()->setBackgroundMusicVolume(0.0f);
    game.app().playSfx("buttonClick");
    EXPECT_GT(mixLoudness(), 0.0f) << "the click";
}

// The shell names no screen: the host hands it the front end and the match scene before launch, and
// without them start-up runs no scene and says so.
TEST_F(StartupTest, WithoutTheGamesScreensStartUpRunsNoSceneAndSaysSo) {
    game.controller();
    ASSERT_TRUE(game.app().sceneMakers.frontEnd && game.app().sceneMakers.match) << "installed by the host";
    game.app().sceneMakers = {};
    game.launch();
    EXPECT_EQ(game.runningScene(), nullptr);
    EXPECT_EQ(game.logs().count("no start scene was installed"), 1);
}

// ---- Missing assets ----

TEST(StartupWithMissingAssets, EachMissingFileLogsOneLineNamingItAndTheGameGoesOn) {
    const AssetTreeWithout assets(GameHarness::generatedAssetRoot(),
                                  {"sfx/buttonClick.caf", "json/hatButton.json"});
    GameHarness game(kFrameHd, assets.root());
    game.launch();
    EXPECT_EQ(game.logs().count("buttonClick.caf"), 1);
    EXPECT_EQ(game.logs().count("hatButton.json"), 1);
    EXPECT_EQ(game.app().getSkeletonData("hatButton.json"), nullptr);
    EXPECT_NE(game.app().getSkeletonData("settingsButton.json"), nullptr);
    auto* frontEnd = dynamic_cast<FrontEndScene*>(game.runningScene()->getChildByTag(kFrontEndLayerTag));
    ASSERT_NE(frontEnd, nullptr);
    const Node* settings = frontEnd->currentPage->getChildByTag(kStateSettings);
    ASSERT_NE(settings, nullptr);
    game.tap(settings->getPosition());
    game.advance(0.5f);
    EXPECT_EQ(game.audio().effectPlays("buttonClick.caf"), 1);
    EXPECT_EQ(frontEnd->currentState, kStateSettings);
}

TEST(StartupWithMissingAssets, WithoutTheSkeletonAtlasEverySkeletonIsEmptyAndNothingBreaks) {
    const AssetTreeWithout assets(GameHarness::generatedAssetRoot(), {"hd/s1.atlas"});
    GameHarness game(kFrameHd, assets.root());
    game.launch();
    for (const auto& [name, data] : game.app().skeletonCache.entries()) {
        EXPECT_EQ(data, nullptr) << name;
    }
    EXPECT_EQ(game.logs().count("atlas s1.atlas cannot be read"),
              static_cast<int>(kPreloadedSkeletons.size()));
    // The install's own atlas, gone, is named as a broken install once, as the first skeleton asks for it.
    EXPECT_EQ(game.logs().count("hd/s1.atlas is missing; the install is broken"), 1);
    game.advance(0.25f);
    EXPECT_NE(game.runningScene(), nullptr);
}

// ---- Lifecycle ----

// Notes whether the frame loop still ran when the round was paused.
class RecordingRound : public GameScene {
public:
    bool init() override { return Layer::init(); }
    void localpause() override { pausedWhileAnimating.push_back(isAnimating()); }

    std::vector<bool> pausedWhileAnimating;
};

class LifecycleTest : public GameTest {
protected:
    void SetUp() override { game.launch(); }
};

TEST_F(LifecycleTest, BackgroundWithoutARoundStopsTheFramesAndWritesTheSaveOut) {
    UserDefault::getInstance()->setIntegerForKey("l1", 12);
    const unsigned frames = Director::getInstance()->getTotalFrames();
    game.background();
    EXPECT_FALSE(isAnimating());
    game.advance(0.5f);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames);
    ValueMap onDisk;
    ASSERT_TRUE(readPropertyList(FileUtils::getInstance()->getStringFromFile(
                                     FileUtils::getInstance()->getWritablePath() + "UserDefault.plist"),
                                 onDisk));
    EXPECT_EQ(onDisk["l1"], Value(12));
}

TEST_F(LifecycleTest, BackgroundPausesARunningRoundFirst) {
    RecordingRound* round = makeNode<RecordingRound>();
    game.runNode(round, kPlayLayerTag);
    game.background();
    EXPECT_EQ(round->pausedWhileAnimating, std::vector<bool>{true});
    EXPECT_FALSE(isAnimating());
}

// Only a play layer is paused: another node under the tag is left alone.
TEST_F(LifecycleTest, AnotherNodeUnderThePlayLayerTagIsNotARound) {
    game.runNode(Layer::create(), kPlayLayerTag);
    EXPECT_EQ(AppDelegate::findPlayLayer(), nullptr);
    game.background();
    EXPECT_FALSE(isAnimating());
}

// The front end is found as a round is: under its tag, and only when it is one.
TEST_F(LifecycleTest, AnotherNodeUnderTheFrontEndTagIsNotAFrontEnd) {
    EXPECT_NE(AppDelegate::findFrontEndLayer(), nullptr) << "the front end that start-up ran";
    game.runNode(Layer::create(), kFrontEndLayerTag);
    EXPECT_EQ(AppDelegate::findFrontEndLayer(), nullptr);
}

TEST_F(LifecycleTest, ForegroundRestartsTheFrames) {
    game.background();
    game.foreground();
    EXPECT_TRUE(isAnimating());
    const unsigned frames = Director::getInstance()->getTotalFrames();
    game.step();
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames + 1);
}

} // namespace
} // namespace kovra::test
