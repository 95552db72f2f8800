// Pause and resume through the harness: the pause strip and the menu's hit tests, the resume
// countdown's texts on their times and on screen, cancelling it, what a pause freezes, and the miss
// marks as the player sees them.
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/rounds/Unpauser.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/ShootButton.h"
#include "tests/game/rounds/PlayRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

class RoundPauseTest : public PlayRoundTest {
protected:
    std::string centreText() const {
        return round->centreLabel->isVisible() ? round->centreLabel->mainLabel->getString() : "";
    }
    // The pixels on a grid over the rectangle, as drawn by the last frame.
    std::vector<Color4B> pixelsOver(const Rect& area, int steps = 12) const {
        std::vector<Color4B> pixels;
        for (int i = 0; i <= steps; ++i) {
            for (int j = 0; j <= steps; ++j) {
                pixels.push_back(game.pixel(Vec2(area.getMinX() + area.size.width * i / steps,
                                                 area.getMinY() + area.size.height * j / steps)));
            }
        }
        return pixels;
    }
    Vec2 pauseButtonPoint() const { return round->pauseButton->getPosition(); }
};

// The resume countdown: the menu hides and "3..." shows at 0.25 s, "2..." at 0.75 s, "1..." at 1.25 s,
// and play resumes at 1.75 s; each text is drawn, and differs from the one before.
TEST_F(RoundPauseTest, TheResumeCountdownOnItsTimesAndOnScreen) {
    start();
    game.advance(2.5f);
    game.tap(pauseButtonPoint());
    ASSERT_TRUE(round->paused);
    EXPECT_EQ(centreText(), "PAUSED");
    EXPECT_TRUE(round->overlayBackground->isVisible());
    EXPECT_TRUE(round->playButton->isVisible());
    EXPECT_FALSE(round->pauseButton->isVisible());
    EXPECT_EQ(game.audio().count(AudioLog::Kind::PauseAllEffects), 1);
    const std::vector<Color4B> menu = pixelsOver(round->playButton->getBoundingBox());
    game.tap(round->playButton->getPosition());
    float at = 2.0f * kFrameStep;
    struct Moment {
        float seconds;
        const char* text;
    };
    std::vector<std::vector<Color4B>> drawn;
    for (const Moment& moment : {Moment{0.25f, "RESUMING IN\n3..."}, Moment{0.75f, "RESUMING IN\n2..."},
                                 Moment{1.25f, "RESUMING IN\n1..."}}) {
        SCOPED_TRACE(moment.text);
        const int frames = framesUntil([&] { return centreText() == moment.text; }, 120);
        ASSERT_GT(frames, 0);
        at += static_cast<float>(frames) * kFrameStep;
        EXPECT_NEAR(at, moment.seconds, 3.0f * kFrameStep);
        EXPECT_TRUE(round->paused);
        EXPECT_FALSE(round->playButton->isVisible());
        game.step();
        at += kFrameStep;
        drawn.push_back(pixelsOver(round->centreLabel->getBoundingBox()));
    }
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
    EXPECT_NE(pixelsOver(round->playButton->getBoundingBox()), menu);
    const int frames = framesUntil([&] { return !round->paused; }, 120);
    at += static_cast<float>(frames) * kFrameStep;
    EXPECT_NEAR(at, 1.75f, 3.0f * kFrameStep);
    EXPECT_FALSE(round->centreLabel->isVisible());
    EXPECT_TRUE(round->pauseButton->isVisible());
    EXPECT_EQ(game.audio().count(AudioLog::Kind::ResumeAllEffects), 2); // set-up, then the resume
}

// Going to the background during "2..." brings "PAUSED" back with a working menu; resume starts again
// from "3...". A pause in the countdown's first 0.25 s keeps the round paused too.
TEST_F(RoundPauseTest, APauseCancelsTheCountdownWhichStartsAgainFromThree) {
    start();
    game.advance(2.5f);
    round->localpause();
    game.tap(round->playButton->getPosition());
    ASSERT_GT(framesUntil([&] { return centreText() == "RESUMING IN\n2..."; }, 120), 0);
    game.background();
    game.foreground();
    EXPECT_EQ(centreText(), "PAUSED");
    EXPECT_TRUE(round->playButton->isVisible());
    game.advance(2.0f);
    EXPECT_TRUE(round->paused);
    game.tap(round->playButton->getPosition());
    ASSERT_GT(framesUntil([&] { return !centreText().empty() && centreText() != "PAUSED"; }, 120), 0);
    EXPECT_EQ(centreText(), "RESUMING IN\n3...");
    // Within the first 0.25 s.
    round->localpause();
    game.tap(round->playButton->getPosition());
    game.step();
    game.background();
    game.foreground();
    game.advance(2.5f);
    EXPECT_TRUE(round->paused);
    EXPECT_EQ(centreText(), "PAUSED");
}

// A pause freezes the waves and a shot waiting in its window; resuming goes on where it stopped.
TEST_F(RoundPauseTest, APauseFreezesSpawningAndAPendingShot) {
    start();
    ASSERT_TRUE(game.stepUntil([&] { return round->shootingEnabled; }, 3.0f));
    game.down(0, panelPoint(0));
    round->localpause();
    game.up(0, panelPoint(0));
    const int out = static_cast<int>(std::count_if(round->enemies.begin(), round->enemies.end(),
                                                   [](const BasicEnemy* e) { return e->active; }));
    game.advance(3.0f);
    EXPECT_EQ(round->pendingTapCount, 1);
    EXPECT_EQ(static_cast<int>(std::count_if(round->enemies.begin(), round->enemies.end(),
                                             [](const BasicEnemy* e) { return e->active; })),
              out);
    EXPECT_FALSE(round->gameOver);
    round->unpause();
    game.advance(0.1f);
    EXPECT_EQ(round->pendingTapCount, 0);
    // A tap on a panel while paused is not a shot.
    round->localpause();
    game.tap(panelPoint(1));
    EXPECT_EQ(round->pendingTapCount, 0);
}

// A pause while "READY?" slides in holds the banner where it stands; after the resume it slides on and
// out, and only then do the waves begin.
TEST_F(RoundPauseTest, APauseHoldsTheReadyBanner) {
    start();
    ASSERT_TRUE(game.stepUntil([&] { return round->promptLabel->isVisible(); }, 1.0f));
    game.advance(0.1f);
    game.tap(pauseButtonPoint());
    ASSERT_TRUE(round->paused);
    const Vec2 held = round->promptLabel->getPosition();
    const float w = round->visibleSize.width;
    ASSERT_GT(held.x, -w / 2);
    ASSERT_LT(held.x, w / 2);
    game.advance(3.0f);
    EXPECT_EQ(round->promptLabel->getPosition(), held);
    EXPECT_TRUE(round->promptLabel->isVisible());
    game.tap(round->playButton->getPosition());
    ASSERT_TRUE(game.stepUntil([&] { return !round->paused; }, 3.0f));
    EXPECT_EQ(round->promptLabel->getPosition(), held);
    EXPECT_FALSE(round->shootingEnabled);
    EXPECT_TRUE(game.stepUntil([&] { return round->promptLabel->getPositionX() >= 1.5f * w; }, 1.6f));
    EXPECT_TRUE(game.stepUntil([&] { return round->shootingEnabled; }, 0.5f));
}

// The pause strip: three button widths centred on the screen, from the bottom up to one and a half
// button heights above the button's centre (a touch comes through the view's pixels, so "on the
// edge" is half a point inside); the menu's buttons by their boxes, a dimmed or hidden
// one claiming nothing.
TEST_F(RoundPauseTest, TheHudsHitAreas) {
    start();
    game.advance(2.5f);
    const Rect box = round->pauseButton->getBoundingBox();
    const float w = round->visibleSize.width;
    const float left = w / 2 - 1.5f * box.size.width;
    const float top = round->pauseButton->getPositionY() + 1.5f * box.size.height;
    struct Row {
        Vec2 point;
        bool pauses;
    };
    for (const Row& row :
         {Row{{w / 2, 1}, true}, Row{{left + 0.5f, top - 0.5f}, true}, Row{{left - 2, 5}, false},
          Row{{w / 2, top + 2}, false}, Row{{w / 2 + 1.5f * box.size.width + 2, 5}, false}}) {
        SCOPED_TRACE(::testing::Message() << row.point.x << "," << row.point.y);
        game.tap(row.point);
        EXPECT_EQ(round->paused, row.pauses);
        if (round->paused) {
            round->unpause();
        }
        game.step();
    }
    round->localpause();
    round->restartButton->setOpacity(20);
    game.tap(round->restartButton->getPosition());
    EXPECT_FALSE(round->sceneChangePending);
    round->backButton->setVisible(false);
    game.tap(round->backButton->getPosition());
    EXPECT_FALSE(round->sceneChangePending);
}

// The marks fill left, middle, right, each swelling and back within 0.35 s; a fourth miss changes
// none. A filled mark is drawn differently from an empty one.
TEST_F(RoundPauseTest, TheMissMarksFillLeftToRight) {
    startQuiet();
    game.advance(0.1f);
    const auto drawnMark = [&](int mark) {
        return pixelsOver(round->missDisplay->marks[static_cast<std::size_t>(mark)]->getBoundingBox(), 6);
    };
    std::vector<std::vector<Color4B>> empty;
    for (int mark = 0; mark < 3; ++mark) {
        empty.push_back(drawnMark(mark));
    }
    const float scale = round->missDisplay->marks[0]->getScale();
    EXPECT_FLOAT_EQ(scale, 0.7f);
    for (int miss = 0; miss < 3; ++miss) {
        SCOPED_TRACE(miss);
        shoot(miss);
        Sprite* mark = round->missDisplay->marks[static_cast<std::size_t>(miss)];
        game.advance(0.05f);
        EXPECT_GT(mark->getScale(), scale);
        game.advance(0.35f);
        EXPECT_FLOAT_EQ(mark->getScale(), scale);
        EXPECT_NE(drawnMark(miss), empty[static_cast<std::size_t>(miss)]);
        for (int later = miss + 1; later < 3; ++later) {
            EXPECT_EQ(drawnMark(later), empty[static_cast<std::size_t>(later)]);
        }
    }
    const std::vector<Color4B> third = drawnMark(2);
    round->missDisplay->addMiss();
    game.advance(0.4f);
    EXPECT_EQ(round->missDisplay->misses, 4);
    EXPECT_EQ(drawnMark(2), third);
}

} // namespace
} // namespace kovra::test
