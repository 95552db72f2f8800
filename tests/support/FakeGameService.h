// A scriptable game service for game tests: it signs in, asks for a name or fails when the test says
// so, records every request and holds each until the test answers it, through the main-thread queue as
// the real one does.
#pragma once

#include "game/shell/GameServiceClient.h"
#include "game/shell/GameServiceViews.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test {

// Requests of one kind waiting for the test's answer, oldest first.
template <class Answer> class PendingRequests {
public:
    struct Request {
        std::string subject; // the identifier or board asked about
        GameServiceHandler<Answer> handler;
    };

    void add(std::string subject, GameServiceHandler<Answer> handler) {
        subjects.push_back(subject);
        _waiting.push_back({std::move(subject), std::move(handler)});
    }
    std::size_t waiting() const { return _waiting.size(); }
    const std::string& subjectAt(std::size_t index) const { return _waiting.at(index).subject; }
    // Answers the waiting request at the index; its handler runs at the next drain of the queue.
    void answer(std::size_t index, Answer answer);
    void fail(std::size_t index, GameServiceError::Kind kind, std::string text = "failed in the test");
    // Answers every waiting request with what the function makes of its subject.
    template <class Make> void answerAll(Make make) {
        while (!_waiting.empty()) {
            answer(0, make(_waiting.front().subject));
        }
    }
    void failAll(GameServiceError::Kind kind) {
        while (!_waiting.empty()) {
            fail(0, kind);
        }
    }

    std::vector<std::string> subjects; // every request's subject, in order

private:
    void complete(std::size_t index, GameServiceResult<Answer> result);

    std::deque<Request> _waiting;
};

class FakeGameService : public GameServiceClient {
public:
    void start(Events events) override;
    bool isEnabled() const override { return true; }
    bool isSignedIn() const override { return _player.has_value(); }
    std::optional<GameServicePlayer> player() const override { return _player; }
    std::string endpoint() const override { return "127.0.0.1:1"; }
    std::string lastError() const override { return _lastError; }
    void retryNow() override { ++retries; }
    void signInWithAlias(const std::string& alias) override { chosenAliases.push_back(alias); }
    bool isValidAlias(std::string_view alias) const override { return !alias.empty(); }

    void reportAchievement(const std::string& id, double percent,
                           GameServiceHandler<AchievementReport> handler) override;
    void listAchievements(GameServiceHandler<std::vector<AchievementProgress>> handler) override;
    void reportScore(const std::string& boardId, std::int64_t score,
                     GameServiceHandler<GameServiceDone> handler) override;
    void queryRank(const std::string& boardId, GameServiceHandler<RankAnswer> handler) override;
    void topScores(const std::string& boardId, int count,
                   GameServiceHandler<std::vector<BoardRow>> handler) override;
    void setAlias(const std::string& alias, GameServiceHandler<GameServiceDone> handler) override;

    // ---- What the service does, posted as its events ----

    void signIn(GameServicePlayer player = {"Tester", "ABCD2345"});
    void signOut(const std::string& reason = "lost in the test");
    void askForName();
    void failSignIn(const std::string& reason);

    // Answers every waiting achievement report as acknowledged (newly completed when asked).
    void acknowledgeAchievements(bool newlyCompleted = false);

    int starts = 0;
    int retries = 0;
    std::vector<std::string> chosenAliases;
    std::vector<double> reportedPercents; // of the achievement reports, in order
    std::vector<std::int64_t> reportedScores;
    PendingRequests<AchievementReport> achievements;
    PendingRequests<std::vector<AchievementProgress>> achievementLists;
    PendingRequests<GameServiceDone> scores;
    PendingRequests<RankAnswer> ranks;
    PendingRequests<std::vector<BoardRow>> boards;
    PendingRequests<GameServiceDone> aliases;

private:
    Events _events;
    std::optional<GameServicePlayer> _player;
    std::string _lastError;
};

// Records which view the game asked for; the sign-in view counts as presented at once.
class RecordingGameServiceViews : public GameServiceViews {
public:
    void showDashboard() override { shown.push_back("dashboard"); }
    void showSignIn(std::function<void()> presented) override;
    void showAchievements() override { shown.push_back("achievements"); }
    void showLeaderboards() override { shown.push_back("leaderboards"); }
    void showStatus() override { shown.push_back("status"); }
    void showAchievementBanner(std::string_view id) override { shown.push_back("banner " + std::string(id)); }

    std::vector<std::string> shown;
};

} // namespace kovra::test
