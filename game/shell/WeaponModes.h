// The weapon modes and their display names.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The modes a round's figures and enemies branch on.
namespace kovra::weapons {
inline constexpr int kPaintball = 1;
inline constexpr int kShotgun = 2;
inline constexpr int kLazorz = 3;
inline constexpr int kUzi = 4;
} // namespace kovra::weapons

// By weapon mode, 0 to 4.
inline constexpr std::array<std::string_view, 5> kWeaponModeNames{"Pistols", "Paintball", "Shotgun", "Lazorz",
                                                                  "Uzi"};

// The mode's name: all upper case with upperCase ("UZI"), else as written with keepCapital ("Uzi"),
// else with its first letter in lower case ("uzi"). A mode outside 0 to 4 gives "".
std::string weaponModeName(int mode, bool keepCapital, bool upperCase);
