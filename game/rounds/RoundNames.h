// The names the figure and the enemies open and play, built from the weapon mode, the panel and the
// kind: skeleton files, particle files and animation names.
#pragma once

#include "game/rounds/EnemyRules.h"

#include <string>

// The round's texts are double labels on these bitmap fonts.
inline constexpr const char* kRoundFont = "mainFont.fnt";
inline constexpr const char* kRoundOverlayFont = "mainFontOverlay.fnt";

// "A" to "F" for panels 0 to 5; "" for anything else.
std::string panelLetter(int panel);
// The letter of the panel across the figure: 0 "F", 1 "E", … 5 "A"; "" for anything else.
std::string mirroredPanelLetter(int panel);
// The pose's name ("A", "AB", … "F"); "" outside 0 to 20.
std::string poseName(int pose);

// "" in Pistols mode, else the mode's name ("Paintball", "Shotgun", "Lazorz", "Uzi"): appended to the
// figure's animations and the thief's death names.
std::string weaponSuffix(int weaponMode);
// "wirebodyPistols.json" … "wirebodyUzi.json".
std::string figureSkeletonFile(int weaponMode);
// The row word, "Enemy" or "Thief", the mode's name: "topEnemyPistols.json", "sideThiefUzi.json".
std::string enemySkeletonFile(int panel, bool thief, int weaponMode);
// The mode's name in lower case first, a letter, ".plist": "pistolsA.plist", "uziF.plist".
std::string weaponParticleFile(int weaponMode, const std::string& letter);

// A gunman's death: "shotEntry1" to "shotEntry3" while stepping out or standing (phase 0), else
// "shotAim1" to "shotAim3".
std::string gunmanDeathName(int phase, int variant);
// A thief's death: by drop "shotCoin", "shotItem" or "shotItemRare", "Flipped" on panels 3 to 5, then
// the weapon suffix: "shotItemRareFlippedLazorz", "shotCoin".
std::string thiefDeathName(ThiefDrop drop, int panel, int weaponMode);

// The floating text of a coin award: "Got 1 coin!", "Got 5 coins!".
std::string coinAwardText(int coins);
