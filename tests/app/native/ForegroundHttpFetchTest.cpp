// HTTP answers held while the window is hidden: kept in order, handed on once it shows (ahead of any that
// came after them, however the answers and the window's return interleave), dropped with the fetcher.
#include "app/native/ForegroundHttpFetch.h"

#include "engine/core/MainThreadQueue.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// Each test builds a fresh fetcher, but the main-thread queue is shared by the whole process, so
// TearDown empties it; answers posted but never drained would otherwise run their callbacks, which
// capture this fixture, during a later test's drain.
class ForegroundHttpFetchTest : public ::testing::Test {
protected:
    void TearDown() override { MainThreadQueue::shared().clear(); }

    // Each callback records the request's name and the answer's body, such as "second 2", so the
    // expected vectors check both which request was answered and in what order.
    void ask(const std::string& name) {
        fetch->get("http://127.0.0.1:9/" + name,
                   [this, name](const HttpResult& result) { answers.push_back(name + " " + result.body); });
    }
    static void drain() { MainThreadQueue::shared().drain(); }
    // Words: hide, show (the window), answer (the oldest request's answer posted to the main-thread
    // queue, as the fetch thread does), drain (the queue run, as between frames; heard as "|").
    void play(const std::string& steps) {
        // Steps are split on whitespace; an unknown word fails the ASSERT_EQ, which returns from
        // play at once and skips the remaining steps.
        std::istringstream words(steps);
        for (std::string word; words >> word;) {
            if (word == "hide" || word == "show") {
                fetch->setWindowShown(word == "show");
            } else if (word == "answer") {
                inner->answer("ok");
            } else {
                ASSERT_EQ(word, "drain");
                drain();
                // The "|" is pushed after the drain, so it marks the end of a frame: answers heard
                // in that drain come before it.
                answers.push_back("|");
            }
        }
    }

    // The raw pointer stays usable after ownership passes to the wrapper, and the test drives
    // answers through it; inner must be declared before fetch because members are built in
    // declaration order.
    FakeHttpFetch* inner = new FakeHttpFetch();
    std::unique_ptr<ForegroundHttpFetch> fetch =
        std::make_unique<ForegroundHttpFetch>(std::unique_ptr<HttpFetch>(inner));
    std::vector<std::string> answers;
};

// Shown: answer 1 goes out on the next drain. Hidden: answers 2 and 3 stay held even through a
// drain. Showing again runs no callback by itself, and the next drain delivers both in request
// order.
TEST_F(ForegroundHttpFetchTest, AnswersWaitWhileTheWindowIsHiddenAndComeInOrderOnceItShows) {
    ask("first");
    ask("second");
    ask("third");
    inner->answer("1");
    drain();
    EXPECT_EQ(answers, std::vector<std::string>{"first 1"}) << "shown: at once";

    fetch->setWindowShown(false);
    inner->answer("2");
    inner->answer("3");
    drain();
    EXPECT_EQ(answers.size(), 1u);
    fetch->setWindowShown(true);
    EXPECT_EQ(answers.size(), 1u) << "not inside the lifecycle call";
    drain();
    EXPECT_EQ(answers, (std::vector<std::string>{"first 1", "second 2", "third 3"}));
}

struct InterleavingRow {
    const char* name;
    const char* steps;
    std::vector<std::string> heard;
};

TEST_F(ForegroundHttpFetchTest, KeptAnswersGoFirstHoweverTheWindowsReturnFallsBetweenTheAnswers) {
    // In every row, "a" is answered before "b", and each row expects "a ok" before "b ok" in the
    // same drain once the window is back, even when the second answer was posted while the window
    // was shown.
    const InterleavingRow rows[] = {
        {"shown throughout", "answer drain answer drain", {"a ok", "|", "b ok", "|"}},
        {"the next answer posted after the window came back",
         "hide answer drain show answer drain",
         {"|", "a ok", "b ok", "|"}},
        {"the next answer posted just before the window came back",
         "hide answer drain answer show drain",
         {"|", "a ok", "b ok", "|"}},
        {"the window shown twice over the waiting answer",
         "hide answer drain answer show show drain",
         {"|", "a ok", "b ok", "|"}},
        {"hidden again before the kept answer went out",
         "hide answer drain show hide answer drain show drain",
         {"|", "|", "a ok", "b ok", "|"}},
    };
    // Each row replaces both the fake and the fetcher, and the old fetcher is destroyed by the
    // reassignment, so no held answer or open request carries into the next row; SCOPED_TRACE
    // names the row in any failure.
    for (const InterleavingRow& row : rows) {
        SCOPED_TRACE(row.name);
        inner = new FakeHttpFetch();
        fetch = std::make_unique<ForegroundHttpFetch>(std::unique_ptr<HttpFetch>(inner));
        answers.clear();
        ask("a");
        ask("b");
        play(row.steps);
        EXPECT_EQ(answers, row.heard);
    }
}

// The "kept" answer is held while hidden, and the window is shown again, but the fetcher is
// destroyed before the next drain, so no callback runs; "late" is never answered.
TEST_F(ForegroundHttpFetchTest, AnswersKeptForAFetcherThatIsGoneAreDropped) {
    ask("kept");
    ask("late");
    fetch->setWindowShown(false);
    inner->answer("1");
    drain();
    fetch->setWindowShown(true);
    fetch.reset();
    drain();
    EXPECT_TRUE(answers.empty());
}

} // namespace
} // namespace kovra::test
