// Which art the game loads for a screen: the resolution folders, the content scale and the screen
// class chosen from the frame size at start-up.
#pragma once

#include <string>
#include <vector>

// Screen classes, by the resolution folder chosen.
enum ScreenClass : int {
    kScreenClassIpadHd = 0,
    kScreenClassHd = 1,
    kScreenClassSd = 2,
    kScreenClassSixPlus = 3,
};

struct ResolutionChoice {
    std::vector<std::string> folders; // resolution folders, in search order
    float contentScale = 1.0f;        // resource pixels per point
    float resourceScale = 0.5f;       // the chosen folder's art against the largest set
    int screenClass = kScreenClassHd;
    bool isIpad = false;
    bool isSixPlus = false;
    const char* banner = ""; // the line start-up prints for the choice
};

// The folders searched before the resolution folders, in order.
const std::vector<std::string>& commonSearchFolders();

// The choice for a frame in pixels: by its height (768 adds "ipad" before taking the "hd" row), then a
// width of exactly 1334 sets the content scale to 1.1764705.
ResolutionChoice chooseResolution(float frameWidth, float frameHeight);

// The common folders followed by the choice's folders: the search paths, in one list.
std::vector<std::string> searchPathsFor(const ResolutionChoice& choice);
