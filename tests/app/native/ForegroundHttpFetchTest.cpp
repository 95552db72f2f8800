// HTTP answers held while the window is hidden: kept in order, handed on once it shows, dropped with
// the fetcher.
#include "app/native/ForegroundHttpFetch.h"

#include "engine/core/MainThreadQueue.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

class ForegroundHttpFetchTest : public ::testing::Test {
protected:
    void TearDown() override { MainThreadQueue::shared().clear(); }

    void ask(const std::string& name) {
        fetch->get("http://127.0.0.1:9/" + name,
                   [this, name](const HttpResult& result) { answers.push_back(name + " " + result.body); });
    }
    static void drain() { MainThreadQueue::shared().drain(); }

    FakeHttpFetch* inner = new FakeHttpFetch();
    std::unique_ptr<ForegroundHttpFetch> fetch =
        std::make_unique<ForegroundHttpFetch>(std::unique_ptr<HttpFetch>(inner));
    std::vector<std::string> answers;
};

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
