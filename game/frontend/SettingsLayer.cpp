// The settings page: its switches, links and the refusal of alerts the platform forbids.
#include "game/frontend/SettingsLayer.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/Touch.h"
#include "engine/platform/Application.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/PageButtons.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/EquipperNode.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/PopupContent.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/ShootButton.h"

#include <array>
#include <string>

using namespace kovra;

namespace {

// Music-off and sfx-off buttons flash this colour when shot; every other settings button flashes
// the "on" colour.
constexpr Color3B kOffShotColour{253, 32, 35};
constexpr Color3B kOnShotColour{252, 144, 3};

// In the order they are built: each place follows from buttons built before it.
constexpr std::array<ButtonLook, 10> kButtons{{
    {"musicOffButton.json", "musicOff", kOffShotColour, SettingsLayer::kMusicOff},
    {"musicOnButton.json", "musicOn", kOnShotColour, SettingsLayer::kMusicOn},
    {"alertsOnButton.json", "alertsOn", kOnShotColour, SettingsLayer::kAlertsOn},
    {"alertsOffButton.json", "alertsOff", kOnShotColour, SettingsLayer::kAlertsOff},
    {"achievementsButton.json", "achievements", kOnShotColour, SettingsLayer::kAchievements},
    {"sfxOffButton.json", "sfxOff", kOffShotColour, SettingsLayer::kSfxOff},
    {"sfxOnButton.json", "sfxOn", kOnShotColour, SettingsLayer::kSfxOn},
    {"statsButton.json", "stats", kOnShotColour, SettingsLayer::kStats},
    {"leaderboardsButton.json", "leaderboards", kOnShotColour, SettingsLayer::kLeaderboards},
    {"creditsButton.json", "credits", kOnShotColour, SettingsLayer::kCredits},
}};
// The indexes must follow kButtons' order; the static_assert in buildButtons checks only the
// count.
enum ButtonIndex : std::size_t {
    kMusicOffIndex,
    kMusicOnIndex,
    kAlertsOnIndex,
    kAlertsOffIndex,
    kAchievementsIndex,
    kSfxOffIndex,
    kSfxOnIndex,
    kStatsIndex,
    kLeaderboardsIndex,
    kCreditsIndex,
};

// Only the music-off button is sized by this; every other button copies its scale.
constexpr float kMusicHeight = 0.225f;     // of the panel's height
// Example: a scaled music button 135 high puts the music row at windowTop − 0.65 × 135 = windowTop
// − 87.75.
constexpr float kMusicDrop = 0.65f;        // music-button heights below the window's top
constexpr float kAlertsLift = 0.15f;       // above the window's centre
constexpr float kAchievementsLift = 0.95f; // above the window's bottom
// Example: windowLeft 100 and windowCentreX 500 give side = 0.4 × 400 = 160, so the side columns
// stand at x = 260 and windowRight − 160.
constexpr float kSettingsSideColumn = 0.4f;     // of the way from the window's edge to its centre
constexpr float kSettingsCaptionHeight = 0.35f; // music-button heights
constexpr int kSettingsButtonDepth = 1;
// The action runs this long after a shot. Until then, buttonsReady stays false and other settings
// buttons refuse touches.
constexpr float kActionDelay = 0.25f;

constexpr const char* kAlertsTitle = "ALERTS DISABLED";
constexpr const char* kAlertsExplained = "You must enable\nalerts for Kovra 2\nin your device\nsettings.";
constexpr const char* kAlertsOffer = "Visit your device\nsettings now?";
// The platform's settings page for the game.
constexpr const char* kPlatformSettingsUrl = "app-settings:";

UserDefault* store() {
    return UserDefault::getInstance();
}

// Tolerates null, since any button may have failed to load.
void showButton(ShootButton* button, bool shown) {
    if (button != nullptr) {
        button->setVisible(shown);
    }
}

} // namespace

bool SettingsLayer::initWithParent(Node* parent) {
    if (!CustomiseBaseLayer::initWithParent(parent)) {
        return false;
    }
    // Set before any listener is added, and used as the "from" state in changeState.
    pageState = kStateSettings;
    FrontEndServices::setAnalyticsScreen("Settings");
    // Set before the buttons exist, so the first touch is accepted.
    buttonsReady = true;
    // Must come before addCaptions, which reads the music button's height and the alerts button's
    // opacity set here.
    buildButtons();
    setStoreWindowColour(kSettingsWindowColour);
    if (frontEnd != nullptr) {
        frontEnd->coinsLabel->setVisible(false);
        if (frontEnd->coinIcon != nullptr) {
            frontEnd->coinIcon->setVisible(false);
        }
    }
    addHeader("SETTINGS", "settings", kSettingsWindowColour, kSettingsHeaderMain);
    // No music-off button means no reference height, so no captions are added.
    if (musicOffButton != nullptr) {
        addCaptions(musicOffButton->getBoundingBox().size.height);
    }
    for (Node* unused :
         {static_cast<Node*>(pageLabel), static_cast<Node*>(arrowRight), static_cast<Node*>(arrowLeft)}) {
        if (unused != nullptr) {
            unused->setVisible(false);
        }
    }
    if (backButton != nullptr) {
        backButton->setTag(kStateTitle);
        // The back button has its own listener, whose handler ignores buttonsReady, so back works
        // while an action is pending.
        listenToButtons({backButton},
                        [this](Touch* touch, Event* event) { return backTouched(touch, event); });
    }
    // The ten other buttons share one callback; buttonWithTag yields null for a button that
    // failed, and listenToButtons skips it.
    listenToButtons({sfxOnButton, sfxOffButton, musicOnButton, musicOffButton, buttonWithTag(kLeaderboards),
                     buttonWithTag(kAchievements), alertsOnButton, alertsOffButton, buttonWithTag(kCredits),
                     buttonWithTag(kStats)},
                    [this](Touch* touch, Event* event) { return buttonTouched(touch, event); });
    if (frontEnd != nullptr) {
        EquipperNode::equipAll(app->equipped, frontEnd->figure);
    }
    return true;
}

// ---- Building ----

void SettingsLayer::buildButtons() {
    static_assert(kButtons.size() == kButtonCount);
    // A reference to the member, so the writes below fill _buttons itself.
    std::array<ShootButton*, kButtons.size()>& buttons = _buttons;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        buttons[i] = makePageButton(kButtons[i]);
        if (buttons[i] != nullptr) {
            // Each button is stepped by zero time once before any of them is measured or placed.
            buttons[i]->update(0.0f);
        }
    }
    ShootButton* music = buttons[kMusicOffIndex];
    // Without the music-off button, nothing on the page is sized or placed. The whole array is
    // emptied, and none of the buttons is added as a child.
    if (music == nullptr) {
        buttons.fill(nullptr);
        return; // nothing to size or place the page's buttons by (logged by the button)
    }
    const float contentHeight = music->getBoundingBox().size.height;
    // Example: panelHeight 600 and a content height of 100 give a scale of 0.225 × 600 / 100 =
    // 1.35.
    music->setScale(contentHeight > 0.0f ? kMusicHeight * panelHeight / contentHeight : 1.0f);
    // Read again after scaling; 135 in the example above.
    const float h = music->getBoundingBox().size.height;
    const Vec2 musicPlace(windowCentreX, windowTop - kMusicDrop * h);
    const Vec2 alertsPlace(windowCentreX, windowCentreY + kAlertsLift * h);
    const Vec2 achievementsPlace(windowCentreX, windowBottom + kAchievementsLift * h);
    const float side = kSettingsSideColumn * (windowCentreX - windowLeft);
    // The upper side row sits midway between the music and alerts rows; the lower one sits midway
    // between alerts and achievements.
    const float upperY = (musicPlace.y + alertsPlace.y) / 2;
    const float lowerY = (alertsPlace.y + achievementsPlace.y) / 2;
    // Listed in kButtons order. Each on/off pair shares one place, since showSwitch shows only one
    // of the two.
    const std::array<Vec2, kButtons.size()> places{
        musicPlace,
        musicPlace,
        alertsPlace,
        alertsPlace,
        achievementsPlace,
        Vec2(windowLeft + side, upperY),
        Vec2(windowLeft + side, upperY),
        Vec2(windowRight - side, upperY),
        Vec2(windowLeft + side, lowerY),
        Vec2(windowRight - side, lowerY),
    };
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] != nullptr) {
            buttons[i]->setScale(music->getScaleX());
            buttons[i]->setPosition(places[i]);
            // The look's tag becomes the child's tag as well, and buttonWithTag and buttonAction
            // rely on it.
            addChild(buttons[i], kSettingsButtonDepth, buttons[i]->getTag());
        }
    }
    musicOffButton = buttons[kMusicOffIndex];
    musicOnButton = buttons[kMusicOnIndex];
    alertsOnButton = buttons[kAlertsOnIndex];
    alertsOffButton = buttons[kAlertsOffIndex];
    sfxOffButton = buttons[kSfxOffIndex];
    sfxOnButton = buttons[kSfxOnIndex];
    // Read without a default: a missing key shows the switch off, as the save's reset always writes it.
    showSwitch(musicOnButton, musicOffButton, store()->getBoolForKey(std::string(kMusicKey).c_str()));
    // Sets the alerts pair, and possibly dims it, before addCaptions copies its opacity.
    checkAlertsSettings();
    showSwitch(sfxOnButton, sfxOffButton, store()->getBoolForKey(std::string(kEffectsKey).c_str()));
}

void SettingsLayer::addCaptions(float buttonHeight) {
    const float height = kSettingsCaptionHeight * buttonHeight;
    const std::array<std::pair<const char*, ShootButton*>, 6> captions{{
        {"MUSIC", musicOffButton},
        {"RANKS", buttonWithTag(kLeaderboards)},
        {"SFX", sfxOffButton},
        {"STATS", buttonWithTag(kStats)},
        {"CREDITS", buttonWithTag(kCredits)},
        {"ACHIEVEMENTS", buttonWithTag(kAchievements)},
    }};
    for (const auto& [text, button] : captions) {
        addButtonLabel(text, button, height, 0.0f, kSettingsWindowColour, kSettingsHeaderMain, 255);
    }
    // Takes the alerts-on button's opacity, so the caption is dimmed whenever that button was
    // dimmed by checkAlertsSettings.
    if (alertsOnButton != nullptr) {
        addButtonLabel("ALERTS", alertsOnButton, height, 0.0f, kSettingsWindowColour, kSettingsHeaderMain,
                       alertsOnButton->getOpacity());
    }
}

// Returns the first button carrying the tag, or null when none was built.
ShootButton* SettingsLayer::buttonWithTag(int tag) const {
    for (ShootButton* button : _buttons) {
        if (button != nullptr && button->getTag() == tag) {
            return button;
        }
    }
    return nullptr;
}

// Exactly one of a non-null pair is shown: the on button when on is true.
void SettingsLayer::showSwitch(ShootButton* onButton, ShootButton* offButton, bool on) {
    showButton(onButton, on);
    showButton(offButton, !on);
}

void SettingsLayer::checkAlertsSettings() {
    // Until the lifetime rounds reach kAlertsRoundsNeeded, the dimmed on button is shown whatever
    // the save says.
    if (app->getLifetimeCombinedRounds() < kAlertsRoundsNeeded) {
        if (alertsOnButton != nullptr) {
            alertsOnButton->setOpacity(kDimmedOpacity);
        }
        showSwitch(alertsOnButton, alertsOffButton, true);
        return;
    }
    // Shown on only when the saved choice is true and the platform also permits alerts.
    const bool on = store()->getBoolForKey(std::string(kAlertsKey).c_str()) && app->alertsPermitted;
    showSwitch(alertsOnButton, alertsOffButton, on);
}

// ---- Touches ----

bool SettingsLayer::backTouched(Touch* touch, Event* event) {
    ShootButton* button = touchedButton(event);
    // Refused when the button is faded below kBackMinimumOpacity, hidden, or the touch misses its
    // circle.
    if (button == nullptr || button->getOpacity() < kBackMinimumOpacity || !button->isVisible() ||
        !button->pointCircleCollision(touch->getLocation())) {
        return false;
    }
    button->shot(touch->getLocation());
    goBack();
    return true;
}

bool SettingsLayer::buttonTouched(Touch* touch, Event* event) {
    ShootButton* button = touchedButton(event);
    // Only one action can be pending: a touch is refused while buttonsReady is false.
    if (button == nullptr || !button->isVisible() || !buttonsReady ||
        !button->pointCircleCollision(touch->getLocation())) {
        return false;
    }
    button->shot(touch->getLocation());
    buttonsReady = false;
    // Kept for the delayed action, which receives only the elapsed time.
    pressedTag = button->getTag();
    scheduleOnce(schedule_selector(SettingsLayer::buttonAction), kActionDelay);
    return true;
}

// ---- Actions ----

void SettingsLayer::buttonAction(float) {
    KovraAudio::SimpleAudioEngine* audio = KovraAudio::SimpleAudioEngine::getInstance();
    // The visible button shows the current state, so touching it flips that state. Example:
    // touching sfx-off saves true, shows sfx-on and sets the effects volume to 1.
    switch (pressedTag) {
    case kSfxOn:
    case kSfxOff:
        setSwitch(std::string(kEffectsKey).c_str(), sfxOnButton, sfxOffButton, pressedTag == kSfxOff);
        audio->setEffectsVolume(pressedTag == kSfxOff ? 1.0f : 0.0f);
        break;
    case kMusicOn:
    case kMusicOff:
        setSwitch(std::string(kMusicKey).c_str(), musicOnButton, musicOffButton, pressedTag == kMusicOff);
        audio->setBackgroundMusicVolume(pressedTag == kMusicOff ? 1.0f : 0.0f);
        break;
    case kStats:
    case kCredits:
        if (frontEnd != nullptr) {
            // Leaves this page's state for the stats or credits state; nothing happens without a
            // front end.
            frontEnd->changeState(pageState, pressedTag == kStats ? kStateStats : kStateCredits);
        }
        break;
    case kLeaderboards:
        showGameServiceView(&FrontEndServices::showScores);
        break;
    case kAchievements:
        showGameServiceView(&FrontEndServices::showAchievements);
        break;
    // Touching the shown "on" button saves alerts as off.
    case kAlertsOn:
        setSwitch(std::string(kAlertsKey).c_str(), alertsOnButton, alertsOffButton, false);
        break;
    case kAlertsOff:
        // Touching "off" may only queue popups, leaving the switch and the save as they were.
        switchAlertsOn();
        break;
    default:
        break;
    }
    // Re-enabled after every tag, including unknown ones.
    buttonsReady = true;
}

void SettingsLayer::setSwitch(const char* key, ShootButton* onButton, ShootButton* offButton, bool on) {
    // The value is saved and flushed before the pair is redrawn.
    store()->setBoolForKey(key, on);
    store()->flush();
    showSwitch(onButton, offButton, on);
}

void SettingsLayer::showGameServiceView(void (*signedInView)()) {
    // A signed-in player gets the requested view; anyone else gets the dashboard.
    if (FrontEndServices::isLoggedIn()) {
        signedInView();
    } else {
        FrontEndServices::showDashboard();
    }
}

// The popups go to the front end, not this page: they outlive the page when the player leaves before
// they are answered, and they are drawn over the figure and the counter.
void SettingsLayer::switchAlertsOn() {
    // When the platform allows alerts, the switch simply turns on.
    if (app->alertsPermitted) {
        setSwitch(std::string(kAlertsKey).c_str(), alertsOnButton, alertsOffButton, true);
        return;
    }
    // Otherwise two popups with the same title and tint are queued in order, and the saved key is
    // left off.
    PopupContent content;
    content.tint = kOnShotColour;
    content.title = kAlertsTitle;
    content.config = KovraPopup::Ok;
    content.message = kAlertsExplained;
    queuePopup(frontEnd, content);
    // The same content is reused; only its buttons and message change for the second popup.
    content.config = KovraPopup::OkNo;
    content.message = kAlertsOffer;
    queuePopup(frontEnd, content,
               CallFunc::create([] { Application::getInstance()->openURL(kPlatformSettingsUrl); }));
}
