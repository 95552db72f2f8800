// The store pages' rules.
#include "game/frontend/StoreRules.h"

#include "game/shell/ScreenShape.h"

namespace {

// Corners and edges each have a frame with a backing; the inside has only its own frame, so its
// piece carries an empty backing.
constexpr std::string_view kCorner = "panel/corner.png";
constexpr std::string_view kCornerBacking = "panel/cornerWithBacking.png";
constexpr std::string_view kStraight = "panel/straight.png";
constexpr std::string_view kStraightBacking = "panel/straightWithBacking.png";
constexpr std::string_view kInside = "panel/backing.png";

// By ItemCategory.
constexpr std::array<std::string_view, 7> kCategoryWords{"Hat",   "Hair", "Glasses", "Shoes",
                                                         "Torso", "Face", "Weapon"};

} // namespace

int storeWindowColumns(float screenAspect) {
    return isWideScreen(screenAspect) ? 10 : 8;
}

// Corners are tested before edges so a corner cell never takes an edge's frame, and right is
// tested before left. With 8 columns, cell (7, 7) is bottom and right: the corner turned 180
// degrees, unflipped, while (7, 0) is the same turn flipped by -1. With one column, row 0 takes
// the top-left corner, the last row the bottom-left one, and the middle rows the right edge.
PanelPiece panelPiece(int row, int column, int columns) {
    const int lastRow = kStoreWindowRows - 1;
    const int lastColumn = columns - 1;
    const bool top = row == 0;
    const bool bottom = row == lastRow;
    const bool left = column == 0;
    const bool right = column == lastColumn;
    if (top && left) {
        return {kCorner, kCornerBacking, 0.0f, 1.0f};
    }
    if (bottom && left) {
        return {kCorner, kCornerBacking, 180.0f, -1.0f};
    }
    if (bottom && right) {
        return {kCorner, kCornerBacking, 180.0f, 1.0f};
    }
    if (top && right) {
        return {kCorner, kCornerBacking, 90.0f, 1.0f};
    }
    if (top) {
        return {kStraight, kStraightBacking, 90.0f, 1.0f};
    }
    if (bottom) {
        return {kStraight, kStraightBacking, -90.0f, 1.0f};
    }
    if (right) {
        return {kStraight, kStraightBacking, 180.0f, 1.0f};
    }
    if (left) {
        return {kStraight, kStraightBacking, 0.0f, 1.0f};
    }
    return {kInside, "", 0.0f, 1.0f};
}

StorePaging storePaging(int itemCount, int pageIndex) {
    StorePaging paging;
    // Nine items fill page 0 alone: 8 / 9 = 0; ten items give 9 / 9 = 1. An empty list keeps
    // lastPage at 0.
    paging.lastPage = itemCount > 0 ? (itemCount - 1) / kItemsPerPage : 0;
    // A negative index becomes 0 and one past the end becomes lastPage; with ten items, page 5
    // becomes 1, and the counter reads "PAGE 2/2".
    paging.pageIndex = pageIndex < 0 ? 0 : pageIndex > paging.lastPage ? paging.lastPage : pageIndex;
    // Exactly nine items show the controls though they fit one page, giving "PAGE 1/1".
    paging.controlsShown = itemCount >= kItemsPerPage;
    paging.counterText =
        "PAGE " + std::to_string(paging.pageIndex + 1) + "/" + std::to_string(paging.lastPage + 1);
    return paging;
}

std::string purchaseAnalyticsAction(int category) {
    // Category 2 gives "SuccessfulGlassesPurchase"; a category out of range gives
    // "SuccessfulPurchase".
    const std::string_view word =
        category >= 0 && category < static_cast<int>(kCategoryWords.size()) ? kCategoryWords[category] : "";
    return "Successful" + std::string(word) + "Purchase";
}
