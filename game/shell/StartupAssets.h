// What start-up loads ahead of the menus, and the file names sounds and skeletons are read from.
#pragma once

#include <array>
#include <string_view>

// Sound effects preloaded at start-up, by short name, in loading order.
inline constexpr std::array<std::string_view, 12> kPreloadedEffects{
    "coinsAwarded",  "clothesSelect1", "clothesSelect2", "clothesSelect3", "weaponSelect1", "weaponSelect2",
    "weaponSelect3", "buttonShoot",    "buttonClick",    "thiefCoins",     "thiefItem",     "itemPopup",
};

// Skeleton files read into the skeleton cache at start-up, in loading order.
inline constexpr std::array<std::string_view, 28> kPreloadedSkeletons{
    "customiseButton.json",    "settingsButton.json",    "playButton.json",         "faceButton.json",
    "shoesButton.json",        "shirtButton.json",       "hatButton.json",          "getCoinsButton.json",
    "glassesButton.json",      "hairButton.json",        "arrowLeftButton.json",    "arrowRightButton.json",
    "backButton.json",         "buyButton.json",         "wirebodyPistols.json",    "musicOffButton.json",
    "musicOnButton.json",      "moreGamesButton.json",   "achievementsButton.json", "sfxOffButton.json",
    "sfxOnButton.json",        "statsButton.json",       "leaderboardsButton.json", "creditsButton.json",
    "singleplayerButton.json", "multiplayerButton.json", "scoreTag.json",           "restartButton.json",
};

// The images the first screen (the title page) shows, in its resolution folder: the sheets (the
// skeletons' atlas among them), the fonts' pages and the background tile.
inline constexpr std::array<std::string_view, 5> kFirstScreenImages{
    "s1.png", "s2.png", "mainFont.png", "mainFontOverlay.png", "bgTile.png",
};

// The other files the first screen reads from its resolution folder besides the skeletons' atlas: the
// second sheet's frames and the fonts.
inline constexpr std::array<std::string_view, 3> kFirstScreenData{
    "s2.plist",
    "mainFont.fnt",
    "mainFontOverlay.fnt",
};

// The track the first screen (the title page) plays.
inline constexpr std::string_view kFirstScreenTrack = "title";

// Every skeleton of the game is packed into this one atlas.
inline constexpr std::string_view kSkeletonAtlasFile = "s1.atlas";
// Appended to a short name: effects, and the background tracks.
inline constexpr std::string_view kEffectExtension = ".caf";
inline constexpr std::string_view kMusicExtension = ".aifc";
