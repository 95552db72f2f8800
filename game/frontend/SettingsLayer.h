// The settings page: three switches (music, sound effects, reminder alerts) and four links (ranks,
// achievements, statistics, credits) in the store window.
#pragma once

#include "game/frontend/CustomiseBaseLayer.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Each switch is a pair of buttons at one place, exactly one of them shown. A hit plays the shot and
// runs the button's action 0.25 s later; until then no button takes a touch. The switches write their
// save key at once and set the volume; the music goes on playing at volume 0. Back leads to the title.
// Main thread only.
class SettingsLayer : public CustomiseBaseLayer {
public:
    // Button tags, which are also the actions.
    enum Tag : int {
        kSfxOn = 0,
        kSfxOff = 1,
        kMusicOn = 2,
        kMusicOff = 3,
        kStats = 4,
        kLeaderboards = 5,
        kAchievements = 6,
        kCredits = 8,
        kAlertsOn = 9,
        kAlertsOff = 10,
    };
    // Before this many lifetime rounds the alerts switch shows "on", dimmed, whatever is saved.
    static constexpr int kAlertsRoundsNeeded = 4;
    static constexpr std::uint8_t kDimmedOpacity = 20;
    // A back button below this opacity cannot be shot.
    static constexpr std::uint8_t kBackMinimumOpacity = 151;

    bool initWithParent(kovra::Node* parent) override;
    // Which alerts button shows: "on" dimmed before the fourth lifetime round, else "on" only while
    // "alerts" is saved on and the platform permits alerts. Also called by the application controller
    // after it read the permission again.
    void checkAlertsSettings();
    // The action of pressedTag; then buttons take touches again.
    void buttonAction(float dt);
    // The page's button with the tag (the base's own buttons share some tags); null when it could not
    // be built.
    ShootButton* buttonWithTag(int tag) const;

    int pressedTag = -1;
    bool buttonsReady = true;
    ShootButton* musicOnButton = nullptr;
    ShootButton* musicOffButton = nullptr;
    ShootButton* sfxOnButton = nullptr;
    ShootButton* sfxOffButton = nullptr;
    ShootButton* alertsOnButton = nullptr;
    ShootButton* alertsOffButton = nullptr;

private:
    static constexpr std::size_t kButtonCount = 10;

    void buildButtons();
    void addCaptions(float buttonHeight);
    // Shows one button of a switch's pair and hides the other.
    static void showSwitch(ShootButton* onButton, ShootButton* offButton, bool on);
    bool buttonTouched(kovra::Touch* touch, kovra::Event* event);
    bool backTouched(kovra::Touch* touch, kovra::Event* event);
    // Saves the switch's key and shows its state.
    void setSwitch(const char* key, ShootButton* onButton, ShootButton* offButton, bool on);
    // Switching alerts on: refused with two popups while the platform forbids alerts.
    void switchAlertsOn();
    void showGameServiceView(void (*signedInView)());

    std::array<ShootButton*, kButtonCount> _buttons{}; // children, in the order they are built
};
