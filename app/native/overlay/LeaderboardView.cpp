// The leaderboard view.
#include "app/native/overlay/LeaderboardView.h"

#include "app/native/overlay/OverlayStyle.h"
#include "engine/scene/Director.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/GameServiceClient.h"
#include "game/shell/GameServiceIds.h"
#include "game/shell/ShortenedText.h"

#include <algorithm>

namespace kovra {
namespace {

constexpr float kLeaderboardPanelHeight = 0.9f;
constexpr int kBoards = static_cast<int>(kLeaderboardIds.size());
// Rows stand this many lines apart, which leaves a third of their letters' height between them; more
// than kRowsPerColumn take two columns, so that a full board keeps its rows as tall as the view's
// other lines even on the smallest screen.
constexpr float kRowPitch = 1.4f;
constexpr std::size_t kRowsPerColumn = 5;
constexpr float kColumnGapShare = 0.04f; // of the panel's width
// A row too wide for its column shrinks to no less than this share of the rows' line height, at every
// size, so that it reads as one of them; past that its alias is shortened.
constexpr float kLeastRowShare = 0.85f;
constexpr float kOwnRankLift = 0.02f; // of the panel's height, over the buttons

} // namespace

bool LeaderboardView::build(GameServiceClient& service) {
    if (!initWithService(service, kTitle, kLeaderboardPanelHeight)) {
        return false;
    }
    addButton("<", [this] { showBoard(_board - 1); });
    addButton(">", [this] { showBoard(_board + 1); });
    addButton("CLOSE", [this] { close(); });
    showBoard(0);
    return true;
}

void LeaderboardView::showBoard(int board) {
    _board = (board % kBoards + kBoards) % kBoards;
    const std::uint64_t request = ++_request;
    _answersAwaited = 2;
    _rows.clear();
    _rowsNote = "LOADING...";
    _ownRank = " ";
    showPage();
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

// The board's name, its rows (or what stands in their place), the player's own rank over the buttons
// (on two lines where its figures are too long for one at the size a player reads); the buttons stay,
// so that a press in flight when an answer arrives still counts.
void LeaderboardView::showPage() {
    clearTexts();
    _rowLabels.clear();
    addText(kLeaderboardTitles[static_cast<std::size_t>(_board)]);
    DoubleLabel* ownRank = overlay::makeLabelWithin(_ownRank, overlay::kSmallTextHeight, getTextWidth());
    const float ownRankHeight =
        ownRank != nullptr ? ownRank->getContentSize().height * ownRank->getScaleY() : 0.0f;
    const float ownRankY = getButtonRowTop() + kOwnRankLift * getPanelSize().height + ownRankHeight / 2;
    if (_rows.empty()) {
        addText(_rowsNote);
    } else {
        layOutRows(ownRankY + ownRankHeight / 2);
    }
    addLabelAt(_ownRank, ownRank, Vec2(getPanelSize().width / 2, ownRankY));
}

// Down the first column, then the second, in the room between the board's name and the bottom.
void LeaderboardView::layOutRows(float bottom) {
    const std::size_t columns = _rows.size() > kRowsPerColumn ? 2 : 1;
    const std::size_t perColumn = (_rows.size() + columns - 1) / columns;
    const float windowHeight = Director::getInstance()->getWinSize().height;
    const float top = getTextCursor();
    const float room = std::max(0.0f, top - bottom);
    const float lineShare =
        std::min(overlay::kTextHeight, room / (kRowPitch * static_cast<float>(perColumn)) / windowHeight);
    const float pitch = kRowPitch * lineShare * windowHeight;
    const float gap = kColumnGapShare * getPanelSize().width;
    const float columnWidth =
        (getTextWidth() - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float left = (getPanelSize().width - getTextWidth()) / 2;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const float column = static_cast<float>(i / perColumn);
        const float line = static_cast<float>(i % perColumn);
        const Vec2 centre(left + column * (columnWidth + gap) + columnWidth / 2, top - (line + 0.5f) * pitch);
        DoubleLabel* label = addTextAt(fittedRow(_rows[i], kLeastRowShare * lineShare, columnWidth), centre,
                                       lineShare, columnWidth);
        if (_rows[i].own) {
            overlay::setTextColour(label, kOwnRowColour);
        }
        _rowLabels.push_back(label);
    }
}

// The row whole where it fits its column at the least line height it may shrink to; else with its alias
// shortened to what fits there.
std::string LeaderboardView::fittedRow(const Row& row, float leastShare, float width) {
    const auto fits = [&row, leastShare, width](const std::string& alias) {
        return overlay::textWidth(row.rank + alias + row.score, leastShare) <= width;
    };
    return row.rank + shortenedToFit(row.alias, fits) + row.score;
}

void LeaderboardView::showRows(const GameServiceResult<std::vector<BoardRow>>& result) {
    answered();
    if (result.ok()) {
        _rowsNote = "No scores yet";
        const std::size_t count = std::min(result.value->size(), static_cast<std::size_t>(kTopRows));
        for (std::size_t i = 0; i < count; ++i) {
            const BoardRow& row = (*result.value)[i];
            _rows.push_back(
                {std::to_string(row.rank) + ".  ", row.alias, "  " + std::to_string(row.score), row.isSelf});
        }
    } else {
        _rowsNote = "The board could not be loaded: " + result.error.text;
    }
    showPage();
}

void LeaderboardView::showOwnRank(const GameServiceResult<RankAnswer>& result) {
    answered();
    if (!result.ok()) {
        _ownRank = "Your rank could not be loaded";
    } else if (result.value->rank <= 0) {
        _ownRank = "You have no score here yet";
    } else {
        _ownRank = "YOUR RANK: " + std::to_string(result.value->rank) + " OF " +
                   std::to_string(result.value->players);
    }
    showPage();
}

void LeaderboardView::answered() {
    if (_answersAwaited > 0) {
        --_answersAwaited;
    }
}

} // namespace kovra
