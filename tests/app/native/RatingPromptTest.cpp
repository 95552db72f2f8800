// The rating prompt: when it is due, what each answer does, its file, and that it waits for a moment
// when no round is being played.
#include "app/native/RatingPrompt.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/RatingView.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/platform/FileUtils.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SceneTags.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"
#include "tests/support/RecordingPlayLayer.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kovra::test {
namespace {

// Seconds in a day; every time in these tests is a whole std::time_t second, so day counts are
// multiplied by this.
constexpr std::time_t kDay = 86400;
// The "now" that every prompt in the rules tests reads through its clock callback; first launches
// and reminders are placed relative to it.
constexpr std::time_t kStart = 1738326896;

// One case of the due rule: the history written to the file before a single foreground use, and
// whether that use should show the prompt.
struct DueRow {
    const char* name;
    // Whole days back from kStart to the first launch.
    std::time_t daysSinceFirstLaunch;
    // Uses already counted in the file; the foreground call under test adds one more.
    int usesBefore;
    bool declined;
    bool rated;
    // A negative offset puts the reminder in the past, as the last row's -1 does.
    std::time_t reminderFromNow; // 0: none
    bool due;
};

TEST(RatingPromptRules, DueAfterFourDaysAndSixUsesUnlessAnsweredOrPutOff) {
    // The first row sits exactly on both thresholds: 4 days and 5 earlier uses, plus this one,
    // make 6. Each other row moves one thing. Three days is too early, and 4 earlier uses give
    // only a 5th use. A decline, a rating or a reminder still ahead each block the prompt, but a
    // reminder already passed does not.
    const DueRow rows[] = {
        {"4 days, 6th use", 4, 5, false, false, 0, true},
        {"3 days", 3, 10, false, false, 0, false},
        {"5th use", 9, 4, false, false, 0, false},
        {"declined", 9, 10, true, false, 0, false},
        {"rated", 9, 10, false, true, 0, false},
        {"reminder ahead", 9, 10, false, false, kDay, false},
        {"reminder passed", 9, 10, false, false, -1, true},
    };
    // All rows share one folder and overwrite the same file, so no row reads another's history.
    TemporaryFolder home("kovra-rating");
    for (const DueRow& row : rows) {
        const std::string path = (home.path() / "rating.ini").string();
        RatingPrompt::State state;
        // For the first row this is kStart - 4 * 86400, four days before the prompt's now.
        state.firstLaunch = kStart - row.daysSinceFirstLaunch * kDay;
        state.uses = row.usesBefore;
        state.declined = row.declined;
        state.rated = row.rated;
        // A row's zero stays zero, meaning no reminder; otherwise the offset is added to kStart,
        // so -1 is one second before now.
        state.remindAfter = row.reminderFromNow == 0 ? 0 : kStart + row.reminderFromNow;
        // Written through format so the prompt reads the row through its own parser; the temporary
        // stream closes at the end of this statement, before the prompt opens the file.
        std::ofstream(path) << RatingPrompt::format(state);
        RatingPrompt prompt(path, RatingPrompt::Policy{}, [] { return kStart; });
        int shown = 0;
        // The presenter counts its calls and reports the prompt as shown.
        prompt.setPresenter([&shown] { return ++shown > 0; });
        prompt.appEnteredForeground(true);
        EXPECT_EQ(shown, row.due ? 1 : 0) << row.name;
        // The use is counted whether or not the prompt was due.
        EXPECT_EQ(prompt.getState().uses, row.usesBefore + 1) << row.name;
    }
}

TEST(RatingPromptRules, AnswersAreKeptInTheFile) {
    TemporaryFolder home("kovra-rating");
    const std::string path = (home.path() / "rating.ini").string();
    // A clock that both prompts read through their lambdas, so the test can move time forward
    // between answers.
    std::time_t now = kStart;
    {
        RatingPrompt prompt(path, RatingPrompt::Policy{}, [&now] { return now; });
        // On a fresh file, the launch records the clock's now as the first launch and counts one
        // use.
        prompt.appLaunched(false);
        EXPECT_EQ(prompt.getState().firstLaunch, kStart);
        prompt.remindLater();
        // With the default Policy, "later" sets the reminder two days from now.
        EXPECT_EQ(prompt.getState().remindAfter, kStart + 2 * kDay);
    }
    // A second prompt over the same file, opened after the first is destroyed: the reminder and
    // the single use come back from disk.
    RatingPrompt again(path, RatingPrompt::Policy{}, [&now] { return now; });
    EXPECT_EQ(again.getState().remindAfter, kStart + 2 * kDay);
    EXPECT_EQ(again.getState().uses, 1);
    again.decline();
    // A year on and ten more uses clear both the day and the use thresholds, so only the decline
    // can keep the prompt away.
    now += 365 * kDay;
    for (int use = 0; use < 10; ++use) {
        again.appEnteredForeground(true);
    }
    EXPECT_FALSE(again.isDue()) << "NO THANKS is for good";
    // format and parse round-trip the final state exactly.
    EXPECT_EQ(RatingPrompt::parse(RatingPrompt::format(again.getState())), again.getState());
}

TEST(RatingPromptRules, ABrokenFileReadsAsNoHistory) {
    // Unreadable values fall back rather than failing: the expected state is zeros and false apart
    // from the last member, 5, so stars=99 is not taken.
    EXPECT_EQ(RatingPrompt::parse("uses=lots\nrated=\ngarbage\nstars=99\n"),
              (RatingPrompt::State{0, 0, false, false, 0, 5}));
}

// ---- The prompt in the running game ----

class RatingPromptInGameTest : public GameTest {
protected:
    // Analytics are replaced by a recorder before each test, so the rating event can be read back.
    void SetUp() override { recorded = installFake<RecordingAnalytics>(game.app().platform.analytics); }
    // A first launch five days ago and the uses since.
    void writeHistory(int uses) {
        RatingPrompt::State state;
        // The real clock, which the running game's prompt uses; five days clears the four-day
        // rule, so the use count alone decides.
        state.firstLaunch = std::time(nullptr) - 5 * kDay;
        state.uses = uses;
        std::filesystem::create_directories(game.home() + "/data");
        // The path the running game's prompt reads at launch and writes its answers to.
        std::ofstream(game.home() + "/data/rating.ini") << RatingPrompt::format(state);
    }
    RatingPrompt::State readHistory() const {
        std::ifstream file(game.home() + "/data/rating.ini");
        std::stringstream text;
        text << file.rdbuf();
        return RatingPrompt::parse(text.str());
    }
    RatingView* view() const { return SystemOverlayHost::shared()->find<RatingView>(); }
    void tapButton(const std::string& text) { tapOverlayButton(game, text, view()); }

    RecordingAnalytics* recorded = nullptr;
};

TEST_F(RatingPromptInGameTest, ThePromptAsksAndAStarRatingIsKeptAndCounted) {
    // Five earlier uses make the launch the sixth, so the prompt shows at once.
    writeHistory(5);
    game.launch();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->getTexts(), std::vector<std::string>{RatingView::kQuestion});
    tapButton("RATE");
    tapButton("4");
    EXPECT_EQ(recorded->lines, std::vector<std::string>{"event Rating/Stars//4"});
    EXPECT_EQ(view()->getTexts().front(), "Thank you!");
    EXPECT_NE(view()->findButton("SEND FEEDBACK"), nullptr) << "the feedback page is on the allowlist";
    tapButton("CLOSE");
    EXPECT_EQ(view(), nullptr);
    EXPECT_TRUE(readHistory().rated);
    EXPECT_EQ(readHistory().stars, 4);
}

TEST_F(RatingPromptInGameTest, EscapeIsLaterAndNoThanksIsNever) {
    writeHistory(5);
    game.launch();
    // Escape acts as "later": the view goes, and the reminder lands more than a day ahead.
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(view(), nullptr);
    EXPECT_GT(readHistory().remindAfter, std::time(nullptr) + kDay);
    // Nine earlier uses and no reminder in the rewritten file make the next launch due again, so
    // NO THANKS can be tapped.
    writeHistory(9);
    game.restart();
    game.launch();
    tapButton("NO THANKS");
    EXPECT_TRUE(readHistory().declined);
}

TEST_F(RatingPromptInGameTest, ThePromptWaitsWhileARoundIsPlayedAndShowsAtItsEnd) {
    // Four earlier uses make the launch only the fifth, so the prompt must wait for the next use.
    writeHistory(4);
    game.launch();
    EXPECT_EQ(view(), nullptr) << "the fifth use";
    auto* round = makeNode<RecordingPlayLayer>();
    // A play layer under kPlayLayerTag is what marks a round as being played.
    game.runNode(round, kPlayLayerTag);
    // Coming back from the background is the sixth use and due, yet the prompt is held while the
    // round runs, even after a second of play.
    game.background();
    game.foreground();
    game.advance(1.0f);
    EXPECT_EQ(view(), nullptr) << "never during play";
    // Ending the round lets the held prompt show at the very next step.
    round->gameOver = true;
    game.step();
    EXPECT_NE(view(), nullptr);
}

} // namespace
} // namespace kovra::test
