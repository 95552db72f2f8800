// Starting the game on a round.
#include "app/native/RoundDemo.h"

#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/WeaponModes.h"

#include <algorithm>
#include <cctype>

// The text before the first colon picks the kind; with no colon substr takes the whole page, so
// "round" alone keeps the equipped weapon.
std::optional<RoundDemoChoice> parseRoundDemo(const std::string& page) {
    const std::size_t colon = page.find(':');
    const std::string kind = page.substr(0, colon);
    if (kind != "round" && kind != "intro") {
        return std::nullopt;
    }
    RoundDemoChoice choice;
    choice.intro = kind == "intro";
    if (colon == std::string::npos) {
        return choice;
    }
    std::string weapon = page.substr(colon + 1);
    // The weapon and each mode's name are lowered the same way, so "Shotgun" and "shotgun" compare
    // alike.
    std::transform(weapon.begin(), weapon.end(), weapon.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (int mode = 0; mode < static_cast<int>(kWeaponModeNames.size()); ++mode) {
        std::string name = weaponModeName(mode, false, false);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == weapon) {
            choice.weaponMode = mode;
            return choice;
        }
    }
    // A weapon text matching no mode rejects the whole page rather than falling back to the
    // equipped weapon.
    return std::nullopt;
}

kovra::Scene* createRoundDemoScene(AppDelegate& app, const RoundDemoChoice& choice) {
    // A negative mode keeps whatever weapon is already equipped.
    if (choice.weaponMode >= 0) {
        app.equipped.weapon = choice.weaponMode;
    }
    app.isMultiplayer = false;
    // A plain round sets tutorialDue to 0 even when it was set before.
    app.tutorialDue = choice.intro ? 1 : 0;
    return GameScene::createScene();
}
