// Every screen and event the game reports reaches the analytics file as one exact line; switched off,
// nothing is written.
#include "engine/platform/FileUtils.h"
#include "game/shell/AppDelegate.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kovra::test {
namespace {

// The screens the game's Parts name, in no particular order.
const char* const kScreens[] = {
    "Title",
    "Mode Select",
    "Settings",
    "Stats",
    "Credits",
    "Store IAP",
    "Store Home",
    "Store Hair",
    "Store Hats",
    "Store Torso",
    "Store Shoes",
    "Store Glasses",
    "Store Face",
    "Game Scene Singleplayer",
    "Game Scene Multiplayer",
    "Weapon Select Singleplayer",
    "Weapon Select Multiplayer",
};

// One sendAnalyticsEvent call, together with the fields its line must carry in order: category,
// action, label and a numeric value.
struct EventRow {
    const char* category;
    const char* action;
    const char* label;
    int value;
};

const EventRow kEvents[] = {
    {"StorePurchase", "FreeCoins", "Facebook", 25},
    {"StorePurchase", "FreeCoins", "Twitter", 25},
    {"StorePurchase", "InsufficientFunds", "Top Hat", 500},
    {"StorePurchase", "SuccessfulHatPurchase", "Top Hat", 500},
    {"StorePurchase", "SuccessfulWeaponPurchase", "Lazorz", 2000},
    {"Vote", "WeaponVote", "AK-47", 0},
    {"Vote", "WeaponVote", "Ninja Stars", 0},
};

// Keeps each line from ",\"kind\"" onward, so whatever comes before it is left out of the
// comparison. A line without that text makes substr throw std::out_of_range, which fails the test.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> found;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        found.push_back(line.substr(line.find(",\"kind\"")));
    }
    return found;
}

class AnalyticsTest : public GameTest {
protected:
    // The analytics lines are read from events.jsonl in an analytics folder under the writable
    // path.
    std::string file() const {
        return FileUtils::getInstance()->getWritablePath() + "analytics/events.jsonl";
    }
};

// The expected lines are built in call order, so the equality needs exactly one line per call, in
// that order, with nothing extra.
TEST_F(AnalyticsTest, EveryScreenAndEventIsOneExactLine) {
    game.launch();
    std::vector<std::string> expected;
    for (const char* screen : kScreens) {
        game.app().crossPlat->setAnalyticsScreen(screen);
        // For example, screen "Title" expects the suffix ,"kind":"screen","name":"Title"}.
        expected.push_back(",\"kind\":\"screen\",\"name\":\"" + std::string(screen) + "\"}");
    }
    for (const EventRow& event : kEvents) {
        game.app().crossPlat->sendAnalyticsEvent(event.category, event.action, event.label, event.value);
        expected.push_back(",\"kind\":\"event\",\"category\":\"" + std::string(event.category) +
                           "\",\"action\":\"" + event.action + "\",\"label\":\"" + event.label +
                           "\",\"value\":" + std::to_string(event.value) + "}");
    }
    EXPECT_EQ(lines(file()), expected);
}

TEST_F(AnalyticsTest, SwitchedOffNothingIsWritten) {
    ::setenv("KOVRA_ANALYTICS", "off", 1);
    game.launch();
    ::unsetenv("KOVRA_ANALYTICS");
    game.app().crossPlat->setAnalyticsScreen("Title");
    game.app().crossPlat->sendAnalyticsEvent("Vote", "WeaponVote", "AK-47", 0);
    // The analytics folder itself must not be created, let alone the file.
    EXPECT_FALSE(std::filesystem::exists(FileUtils::getInstance()->getWritablePath() + "analytics"));
}

} // namespace
} // namespace kovra::test
