// The six panels around the player's figure and the poses that aim at them: letters, rows, sides,
// where enemies step from and to, and the pose numbering shared by the figure and the shot logic.
#pragma once

#include <array>
#include <string_view>

inline constexpr int kPanelCount = 6;

// The screen row of a panel; each row has its own enemy skeleton files.
enum class PanelRow { Top, Side, Bottom };

struct PanelInfo {
    std::string_view letter;         // in animation and particle names
    std::string_view mirroredLetter; // of the panel across the figure, top and bottom swapped
    PanelRow row;
    bool rightSide;    // enemies are mirrored and come in from the right edge
    float targetInset; // where an enemy stands: widths of its box in from its screen edge
};

// 0 top left, 1 middle left, 2 bottom left, 3 top right, 4 middle right, 5 bottom right.
inline constexpr std::array<PanelInfo, kPanelCount> kPanels{{
    {"A", "F", PanelRow::Top, false, 0.1f},
    {"B", "E", PanelRow::Side, false, 0.0f},
    {"C", "D", PanelRow::Bottom, false, 0.2f},
    {"D", "C", PanelRow::Top, true, 0.1f},
    {"E", "B", PanelRow::Side, true, 0.0f},
    {"F", "A", PanelRow::Bottom, true, 0.2f},
}};

// The word that opens a row's enemy skeleton files.
constexpr std::string_view rowWord(PanelRow row) {
    switch (row) {
    case PanelRow::Top:
        return "top";
    case PanelRow::Side:
        return "side";
    case PanelRow::Bottom:
        return "bottom";
    }
    return {};
}

constexpr bool isPanel(int panel) {
    return panel >= 0 && panel < kPanelCount;
}

// ---- Poses -------------------------------------------------------------------------------------

inline constexpr int kPoseCount = 21;

// A pose aims at one panel or at a pair (first <= second); a single shot has first == second.
struct PosePanels {
    int first;
    int second;
};

// By pose number: the panel pairs (i, j), i <= j, in lexical order.
inline constexpr std::array<std::string_view, kPoseCount> kPoseNames{
    "A", "AB", "AC", "AD", "AE", "AF", "B",  "BC", "BD", "BE", "BF",
    "C", "CD", "CE", "CF", "D",  "DE", "DF", "E",  "EF", "F",
};

// The pose aiming at panels i and j (either order); -1 when either is no panel.
constexpr int poseIndex(int i, int j) {
    if (!isPanel(i) || !isPanel(j)) {
        return -1;
    }
    if (j < i) {
        const int swap = i;
        i = j;
        j = swap;
    }
    return 6 * i - i * (i - 1) / 2 + (j - i);
}

// The panels a pose aims at; {-1, -1} for a number outside 0 to 20.
constexpr PosePanels posePanels(int pose) {
    for (int i = 0; i < kPanelCount; ++i) {
        for (int j = i; j < kPanelCount; ++j) {
            if (poseIndex(i, j) == pose) {
                return {i, j};
            }
        }
    }
    return {-1, -1};
}
