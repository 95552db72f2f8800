// The host's way straight into a round: --demo-game round[:WEAPON] and intro[:WEAPON].
#pragma once

#include <optional>
#include <string>

class AppDelegate;

namespace kovra {
class Scene;
}

struct RoundDemoChoice {
    int weaponMode = -1; // -1: the equipped weapon
    bool intro = false;  // the intro round first
};

// "round", "intro", each optionally followed by ":" and a weapon ("pistols", "paintball", "shotgun",
// "lazorz", "uzi", any case); nothing for any other page.
std::optional<RoundDemoChoice> parseRoundDemo(const std::string& page);

// A round in the chosen weapon (worn for this run only; the save keeps its own), as the front end
// starts one. The game's start scene while the page runs, so a round that is over or left starts
// the next.
kovra::Scene* createRoundDemoScene(AppDelegate& app, const RoundDemoChoice& choice);
