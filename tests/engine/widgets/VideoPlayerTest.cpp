// The video player widget: a clip made by GStreamer's test source plays over the widget's box in the
// window (read back from the frame), the listener hears each state in order, and a missing file or
// a player removed by its own listener is safe.
#include "engine/widgets/VideoPlayer.h"

#include "engine/platform/linux/TestVideoClip.h"
#include "tests/engine/widgets/WidgetFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MovieFrames.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra {
namespace {

using experimental::ui::VideoPlayer;
using PlayerEvent = VideoPlayer::EventType;

bool isBlueAt(int x, int y) {
    return test::isClipBlue(test::readPixel(x, y));
}

class VideoPlayerTest : public test::WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        ASSERT_TRUE(writeTestVideoClip(assets.fullPath("clip.avi"), "blue", 64, 48, 20));
    }

    template <class Condition> bool runUntil(Condition condition) {
        return test::runFramesUntil([this] { frame(); }, condition);
    }

    // A player of 100 × 80 with its corner at (20, 20) in a node at (40, 30) scaled by half: its box in the
    // window is x 50..100, y 40..80.
    VideoPlayer* addPlayer() {
        Node* holder = Node::create();
        holder->setPosition(Vec2(40, 30));
        holder->setScale(0.5f);
        scene->addChild(holder);
        VideoPlayer* player = VideoPlayer::create();
        player->setContentSize(Size(100, 80));
        player->setAnchorPoint(Vec2::ZERO);
        player->setPosition(Vec2(20, 20));
        player->addEventListener([this](Ref* sender, PlayerEvent event) {
            EXPECT_EQ(sender, players.empty() ? nullptr : players.back());
            events.push_back(event);
        });
        holder->addChild(player);
        players.push_back(player);
        return player;
    }

    test::LogCapture capture;
    test::TempAssetRoot assets{"kovra-video-player"};
    std::vector<VideoPlayer*> players;
    std::vector<PlayerEvent> events;
};

TEST_F(VideoPlayerTest, AClipPlaysOverTheWidgetsBoxAndTheListenerHearsItsEnd) {
    VideoPlayer* player = addPlayer();
    player->setFileName("clip.avi");
    player->play();
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(runUntil([] { return isBlueAt(75, 60); }));
    EXPECT_TRUE(isBlueAt(51, 41));
    EXPECT_TRUE(isBlueAt(99, 79));
    EXPECT_FALSE(isBlueAt(47, 60));
    EXPECT_FALSE(isBlueAt(103, 60));
    EXPECT_FALSE(isBlueAt(75, 83));
    EXPECT_FALSE(isBlueAt(75, 37));

    ASSERT_TRUE(runUntil([this] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<PlayerEvent>{PlayerEvent::PLAYING, PlayerEvent::COMPLETED}));
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoPlayerTest, KeepingTheRatioFullScreenAndHidingChangeWhereThePictureGoes) {
    VideoPlayer* player = addPlayer();
    player->setKeepAspectRatioEnabled(true);
    player->setFileName("clip.avi");
    player->play();
    // 64 × 48 fitted into the 50 × 40 box: 50 × 37.5, bars of about 1 point above and below.
    ASSERT_TRUE(runUntil([] { return isBlueAt(75, 60); }));
    EXPECT_FALSE(isBlueAt(75, 40));
    EXPECT_TRUE(isBlueAt(75, 42));

    player->setFullScreenEnabled(true);
    frame();
    EXPECT_TRUE(player->isFullScreenEnabled());
    // The window is 256 × 256: fitted, the picture leaves bars of 32 at the top and bottom.
    EXPECT_TRUE(isBlueAt(2, 40));
    EXPECT_TRUE(isBlueAt(253, 215));
    EXPECT_FALSE(isBlueAt(128, 20));

    player->setVisible(false);
    frame();
    EXPECT_FALSE(isBlueAt(128, 128));
}

TEST_F(VideoPlayerTest, PauseResumeAndStopAreHeardOnceEachAndNothingPlaysWithoutAFile) {
    VideoPlayer* player = addPlayer();
    player->play();
    player->pause();
    player->stop();
    EXPECT_TRUE(events.empty());

    player->setFileName("clip.avi");
    player->resume(); // not paused: nothing
    player->play();
    player->pause();
    player->pause();
    player->resume();
    player->stop();
    EXPECT_EQ(events, (std::vector<PlayerEvent>{PlayerEvent::PLAYING, PlayerEvent::PAUSED,
                                                PlayerEvent::PLAYING, PlayerEvent::STOPPED}));

    // Leaving and entering the scene pause and resume the node, not the movie.
    player->play();
    Node* holder = player->getParent();
    player->retain();
    player->removeFromParent();
    holder->addChild(player);
    player->release();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(events.size(), 5u);
    player->stop();

    player->setFileName("missing.avi");
    player->play();
    EXPECT_EQ(events.size(), 6u);
    EXPECT_EQ(capture.count("missing.avi"), 1);
}

TEST_F(VideoPlayerTest, AListenerMayRemoveThePlayer) {
    VideoPlayer* player = addPlayer();
    player->addEventListener([](Ref* sender, PlayerEvent event) {
        if (event == PlayerEvent::COMPLETED) {
            static_cast<Node*>(sender)->removeFromParent();
        }
    });
    player->setFileName("clip.avi");
    player->play();
    frame(); // the autorelease pool lets go: the holder alone keeps the player
    Node* holder = player->getParent();
    ASSERT_TRUE(runUntil([holder] { return holder->getChildren().empty(); }));
    frame();
    EXPECT_FALSE(isBlueAt(75, 60));
}

TEST_F(VideoPlayerTest, AClonePlaysTheSameFileTheSameWay) {
    VideoPlayer* player = addPlayer();
    player->setKeepAspectRatioEnabled(true);
    player->setFileName("clip.avi");
    auto* copy = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(copy, nullptr);
    players.push_back(copy);
    EXPECT_EQ(copy->getFileName(), "clip.avi");
    EXPECT_TRUE(copy->isKeepAspectRatioEnabled());
    EXPECT_EQ(copy->getContentSize(), Size(100, 80));
    player->removeFromParent();
    copy->setPosition(Vec2(150, 150));
    scene->addChild(copy);
    copy->play();
    ASSERT_TRUE(runUntil([] { return isBlueAt(200, 190); }));
    EXPECT_FALSE(isBlueAt(145, 190));
}

} // namespace
} // namespace kovra
