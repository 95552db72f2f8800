// The leaderboards: one board per weapon mode, each with its best ten and the player's own rank.
#pragma once

#include "app/native/overlay/GameServiceView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

// "<" and ">" go through the boards; the player's own row is yellow. The rows stand at one size: a row
// too wide for its column shrinks a little, then has its alias shortened, its start kept, by the same
// rule at every size. CLOSE (or Escape) closes.
class LeaderboardView : public GameServiceView {
public:
    static constexpr std::string_view kTitle = "LEADERBOARDS";
    static constexpr int kTopRows = 10;
    static constexpr Color3B kOwnRowColour{255, 227, 64};

    bool build(GameServiceClient& service);

    int getBoard() const { return _board; }
    // The rows shown, from the first; null entries without the fonts.
    const std::vector<DoubleLabel*>& getRowLabels() const { return _rowLabels; }
    // Whether both the board's rows and the player's rank have arrived.
    bool isLoaded() const { return _answersAwaited == 0; }

private:
    struct Row {
        std::string rank; // with the gap after it
        std::string alias;
        std::string score; // with the gap before it
        bool own = false;
    };

    void showBoard(int board);
    // The page built again from what has arrived.
    void showPage();
    // The rows, down to the bottom (in panel points).
    void layOutRows(float bottom);
    static std::string fittedRow(const Row& row, float leastShare, float width);
    void showRows(const GameServiceResult<std::vector<BoardRow>>& result);
    void showOwnRank(const GameServiceResult<RankAnswer>& result);
    void answered();

    int _board = 0;
    int _answersAwaited = 0;
    std::uint64_t _request = 0; // answers to an earlier board are dropped
    std::vector<Row> _rows;
    std::vector<DoubleLabel*> _rowLabels; // children of the panel
    std::string _rowsNote;                // in the rows' place while there are none
    std::string _ownRank;
};

} // namespace kovra
