// The resolution table: folders, scales and screen classes by frame height.
#include "game/shell/ResolutionChoice.h"

#include <array>

namespace {

// How a row matches the frame height.
enum class HeightMatch { Exactly, Above, AtMost };

// One table row: how the frame height is matched, the folder to append, and the values copied into
// the choice.
struct ResolutionRow {
    HeightMatch match;
    float height;
    const char* folder;
    float contentScale;
    float resourceScale;
    int screenClass;
    bool isIpad;
    bool isSixPlus;
    const char* banner;
};

// The first matching row wins; 768 is handled before the table (it adds "ipad" and goes on to "hd").
constexpr std::array<ResolutionRow, 4> kRows{{
    {HeightMatch::Exactly, 1536.0f, "ipadhd", 1.0f, 1.0f, kScreenClassIpadHd, true, false, "\niPad-HD\n"},
    {HeightMatch::Exactly, 1242.0f, "sixplus", 0.75f, 0.75f, kScreenClassSixPlus, false, true, "6 Plus"},
    {HeightMatch::Above, 320.0f, "hd", 1.0f, 0.5f, kScreenClassHd, false, false, "HD"},
    {HeightMatch::AtMost, 320.0f, "sd", 1.0f, 0.25f, kScreenClassSd, false, false, "SD"},
}};

// Exactly compares floats for equality, so a height such as 1535.9 matches no exact row and falls
// to the range rows. The final return is reached only for a value outside the enum.
bool matches(const ResolutionRow& row, float frameHeight) {
    switch (row.match) {
    case HeightMatch::Exactly:
        return frameHeight == row.height;
    case HeightMatch::Above:
        return frameHeight > row.height;
    case HeightMatch::AtMost:
        return frameHeight <= row.height;
    }
    return false;
}

constexpr float kTabletHeight = 768.0f;
constexpr float kWideFrameWidth = 1334.0f;
constexpr float kWideFrameContentScale = 1.1764705f;

} // namespace

// Built once on the first call; every caller gets a reference to the same list.
const std::vector<std::string>& commonSearchFolders() {
    static const std::vector<std::string> folders{"json", "common", "Defaults", "music", "sfx", "particles"};
    return folders;
}

ResolutionChoice chooseResolution(float frameWidth, float frameHeight) {
    ResolutionChoice choice;
    // A height of 768 matches no exact row but is above 320, so it ends with folders ipad and hd,
    // resource scale 0.5 and the HD class, with isIpad kept true.
    if (frameHeight == kTabletHeight) {
        choice.folders.emplace_back("ipad");
        choice.isIpad = true;
    }
    for (const ResolutionRow& row : kRows) {
        if (!matches(row, frameHeight)) {
            continue;
        }
        choice.folders.emplace_back(row.folder);
        choice.contentScale = row.contentScale;
        choice.resourceScale = row.resourceScale;
        choice.screenClass = row.screenClass;
        // Ored so the row's false does not clear the flag set for 768.
        choice.isIpad = choice.isIpad || row.isIpad;
        choice.isSixPlus = row.isSixPlus;
        choice.banner = row.banner;
        // The first match wins; the exact rows are checked before the two range rows. A height
        // matching no row, such as NaN, keeps the defaults and adds no folder.
        break;
    }
    // Checked after the table, so it overrides the row's scale. For example, 1334 by 750 takes the
    // hd row, then a content scale of 1.1764705.
    if (frameWidth == kWideFrameWidth) {
        choice.contentScale = kWideFrameContentScale;
    }
    return choice;
}

// For a 768 height the result is json, common, Defaults, music, sfx, particles, ipad, hd.
std::vector<std::string> searchPathsFor(const ResolutionChoice& choice) {
    std::vector<std::string> paths = commonSearchFolders();
    paths.insert(paths.end(), choice.folders.begin(), choice.folders.end());
    return paths;
}
