// The leaderboard view.
#include "app/native/overlay/LeaderboardView.h"

#include "app/native/overlay/OverlayStyle.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/GameServiceClient.h"
#include "game/shell/GameServiceIds.h"

namespace kovra {
namespace {

constexpr float kRowHeight = 0.036f;
constexpr float kPanelHeight = 0.9f;
constexpr int kBoards = static_cast<int>(kLeaderboardIds.size());

enum Line : std::size_t { kBoardName, kFirstRow };
constexpr std::size_t kOwnRankLine = kFirstRow + LeaderboardView::kTopRows;

} // namespace

bool LeaderboardView::build(GameServiceClient& service) {
    if (!initWithService(service, kTitle, kPanelHeight)) {
        return false;
    }
    showBoard(0);
    return true;
}

void LeaderboardView::showBoard(int board) {
    _board = (board % kBoards + kBoards) % kBoards;
    const std::uint64_t request = ++_request;
    _answersAwaited = 2;
    clearPage();
    addText(kLeaderboardTitles[static_cast<std::size_t>(_board)]);
    addText("LOADING...", kRowHeight);
    for (int row = 1; row < kTopRows; ++row) {
        addText(" ", kRowHeight);
    }
    addText(" ", overlay::kSmallTextHeight);
    addButton("<", [this] { showBoard(_board - 1); });
    addButton(">", [this] { showBoard(_board + 1); });
    addButton("CLOSE", [this] { close(); });
    const std::string boardId(kLeaderboardIds[static_cast<std::size_t>(_board)]);
    service().topScores(boardId, kTopRows,
                        whileShown([this, request](const GameServiceResult<std::vector<BoardRow>>& result) {
                            if (request == _request) {
                                showRows(result);
                            }
                        }));
    service().queryRank(boardId, whileShown([this, request](const GameServiceResult<RankAnswer>& result) {
                            if (request == _request) {
                                showOwnRank(result);
                            }
                        }));
}

void LeaderboardView::showRows(const GameServiceResult<std::vector<BoardRow>>& result) {
    answered();
    if (!result.ok()) {
        setTextAt(kFirstRow, "The board could not be loaded: " + result.error.text);
        return;
    }
    setTextAt(kFirstRow, result.value->empty() ? "No scores yet" : "");
    for (std::size_t i = 0; i < result.value->size() && i < static_cast<std::size_t>(kTopRows); ++i) {
        const BoardRow& row = (*result.value)[i];
        DoubleLabel* label = setTextAt(kFirstRow + i, std::to_string(row.rank) + ".  " + row.alias + "  " +
                                                          std::to_string(row.score));
        if (row.isSelf) {
            overlay::setTextColour(label, kOwnRowColour);
        }
    }
}

void LeaderboardView::showOwnRank(const GameServiceResult<RankAnswer>& result) {
    answered();
    if (!result.ok()) {
        setTextAt(kOwnRankLine, "Your rank could not be loaded");
    } else if (result.value->rank <= 0) {
        setTextAt(kOwnRankLine, "You have no score here yet");
    } else {
        setTextAt(kOwnRankLine, "YOUR RANK: " + std::to_string(result.value->rank) + " OF " +
                                    std::to_string(result.value->players));
    }
}

void LeaderboardView::answered() {
    if (_answersAwaited > 0) {
        --_answersAwaited;
    }
}

} // namespace kovra
