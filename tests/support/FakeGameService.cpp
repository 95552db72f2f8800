// The scriptable game service.
#include "tests/support/FakeGameService.h"

#include "engine/core/MainThreadQueue.h"

#include <gtest/gtest.h>

namespace kovra::test {

// ---- PendingRequests ----

template <class Answer> void PendingRequests<Answer>::answer(std::size_t index, Answer answer) {
    // The result carries the value and no error, and goes the same way as a failure.
    GameServiceResult<Answer> result;
    result.value = std::move(answer);
    complete(index, std::move(result));
}

template <class Answer>
void PendingRequests<Answer>::fail(std::size_t index, GameServiceError::Kind kind, std::string text) {
    // The result carries only the error, with its value left empty.
    GameServiceResult<Answer> result;
    result.error = {kind, std::move(text)};
    complete(index, std::move(result));
}

template <class Answer>
void PendingRequests<Answer>::complete(std::size_t index, GameServiceResult<Answer> result) {
    // A bad index records a non-fatal test failure and returns, so the test goes on and no handler
    // runs.
    if (index >= _waiting.size()) {
        ADD_FAILURE() << "no request waits at " << index;
        return;
    }
    // The handler is moved out before the erase destroys the entry; the later entries shift down,
    // so index 0 is always the oldest, which answerAll and failAll rely on when they answer index
    // 0 until the queue is empty.
    GameServiceHandler<Answer> handler = std::move(_waiting[index].handler);
    _waiting.erase(_waiting.begin() + static_cast<std::ptrdiff_t>(index));
    // The handler does not run here: it runs at the next drain of the main-thread queue, like the
    // real client's answers.
    MainThreadQueue::shared().post(
        [handler = std::move(handler), result = std::move(result)] { handler(result); });
}

// The member definitions live in this file, so only these five Answer types can call answer, fail
// or complete; any other type would fail to link.
template class PendingRequests<AchievementReport>;
template class PendingRequests<std::vector<AchievementProgress>>;
template class PendingRequests<GameServiceDone>;
template class PendingRequests<RankAnswer>;
template class PendingRequests<std::vector<BoardRow>>;

// ---- FakeGameService ----

void FakeGameService::start(Events events) {
    // Each start is counted, and it replaces the events given earlier.
    ++starts;
    _events = std::move(events);
}

void FakeGameService::reportAchievement(const std::string& id, double percent,
                                        GameServiceHandler<AchievementReport> handler) {
    // The percent is recorded in call order, and the request waits under the achievement id.
    reportedPercents.push_back(percent);
    achievements.add(id, std::move(handler));
}

void FakeGameService::listAchievements(GameServiceHandler<std::vector<AchievementProgress>> handler) {
    // A list request has no subject, so it waits under an empty string, which also shows up in
    // subjects.
    achievementLists.add("", std::move(handler));
}

void FakeGameService::reportScore(const std::string& boardId, std::int64_t score,
                                  GameServiceHandler<GameServiceDone> handler) {
    reportedScores.push_back(score);
    scores.add(boardId, std::move(handler));
}

void FakeGameService::queryRank(const std::string& boardId, GameServiceHandler<RankAnswer> handler) {
    ranks.add(boardId, std::move(handler));
}

// The requested count is ignored; only the board is recorded.
void FakeGameService::topScores(const std::string& boardId, int,
                                GameServiceHandler<std::vector<BoardRow>> handler) {
    boards.add(boardId, std::move(handler));
}

void FakeGameService::setAlias(const std::string& alias, GameServiceHandler<GameServiceDone> handler) {
    aliases.add(alias, std::move(handler));
}

// The state changes when the event runs on the main thread, as the real client's does.
void FakeGameService::signIn(GameServicePlayer player) {
    // The player is copied into the task, and `this` is captured, so the fake must outlive the
    // drain that runs it.
    MainThreadQueue::shared().post([this, player] {
        _player = player;
        if (_events.signedIn) {
            _events.signedIn(player);
        }
    });
}

void FakeGameService::signOut(const std::string& reason) {
    MainThreadQueue::shared().post([this, reason] {
        _player.reset();
        if (_events.signedOut) {
            _events.signedOut(reason);
        }
    });
}

// Asking for a name changes no state; it only fires signInNeeded.
void FakeGameService::askForName() {
    MainThreadQueue::shared().post([this] {
        if (_events.signInNeeded) {
            _events.signInNeeded();
        }
    });
}

// A failed sign-in sets lastError but leaves any signed-in player in place.
void FakeGameService::failSignIn(const std::string& reason) {
    MainThreadQueue::shared().post([this, reason] {
        _lastError = reason;
        if (_events.signInFailed) {
            _events.signInFailed(reason);
        }
    });
}

void FakeGameService::acknowledgeAchievements(bool newlyCompleted) {
    // Every waiting report is acknowledged at 100 percent, whatever percent was reported.
    achievements.answerAll([newlyCompleted](const std::string& id) {
        return AchievementReport{id, 100.0, newlyCompleted};
    });
}

// ---- RecordingGameServiceViews ----

void RecordingGameServiceViews::showSignIn(std::function<void()> presented) {
    // The presented callback runs at once, before showSignIn returns.
    shown.push_back("sign-in");
    if (presented) {
        presented();
    }
}

} // namespace kovra::test
