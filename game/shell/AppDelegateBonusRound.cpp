// The application object's bonus round: the timer kept in the save against the boot clock and the
// internet time, and the popups before and after a double-coins round.
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BonusSchedule.h"
#include "game/shell/BootClock.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/PlayLayer.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/SceneTags.h"

#include <optional>
#include <string>
#include <string_view>

using namespace kovra;

namespace {

constexpr Color3B kBonusTint{255, 227, 64};
constexpr int kBonusPopupZ = 2000;
// The wait, in seconds, at which the closing popups of a bonus round add the offer to set an
// alert.
constexpr int kOneHour = 3600;

// Timer values are kept in the store as decimal strings, as saveTime writes them; this reads the
// key's string and parses it into seconds.
std::int64_t storedSeconds(std::string_view key) {
    return parseTimerSeconds(UserDefault::getInstance()->getStringForKey(std::string(key).c_str()));
}

// One of the bonus round's popups in the large-icon layout, hidden on the layer until the queue shows
// it; null (logged by the popup) when its art is missing.
KovraPopup* bonusPopup(Node* layer, KovraPopup::ButtonConfig config, const char* title,
                       const std::string& message, const char* iconFrame) {
    // A null layer makes no popup, so the callers queue nothing for it.
    KovraPopup* popup = layer != nullptr ? KovraPopup::create() : nullptr;
    if (popup == nullptr) {
        return nullptr;
    }
    popup->setPurchaseMode();
    popup->showPopup(config, kBonusTint, true, title, message, false, iconFrame, "");
    // The popup is hidden and already on the layer before it is queued, because addPopupToQueue
    // refuses a popup without a parent and the queue shows popups one at a time.
    popup->setVisible(false);
    layer->addChild(popup, kBonusPopupZ);
    return popup;
}

} // namespace

void AppDelegate::enableBonusRound() {
    // preBonusPopupShown is cleared only when the round becomes due, so calling this again while
    // it is already due does not show the popup a second time.
    if (!bonusRoundDue) {
        bonusRoundDue = true;
        preBonusPopupShown = false;
    }
    const Scene* scene = Director::hasInstance() ? Director::getInstance()->getRunningScene() : nullptr;
    if (scene == nullptr) {
        return;
    }
    // During a round still in play no popup is shown, and the front end is not looked for.
    if (PlayLayer* round = findPlayLayer()) {
        if (round->gameOver) {
            showPreBonusRoundPopup(round->popupLayer());
        }
        return;
    }
    if (Node* frontEnd = scene->getChildByTag(kFrontEndLayerTag)) {
        showPreBonusRoundPopup(frontEnd);
    }
}

void AppDelegate::showPreBonusRoundPopup(Node* layer) {
    if (preBonusPopupShown) {
        return;
    }
    KovraPopup* popup = bonusPopup(layer, KovraPopup::LargeIconOk, "DOUBLE COINS ROUND!",
                                   "Next round you'll earn\ndouble coins!", "bonusRoundIcon.png");
    if (popup == nullptr) {
        return;
    }
    // The popup counts as shown only once it exists, so missing art leaves a later call free to
    // try again.
    preBonusPopupShown = true;
    addPopupToQueue(popup);
    playSfx("itemPopup");
}

void AppDelegate::showPostBonusRoundPopup(Node* layer) {
    // The round is counted and flushed before the wait is worked out. The next wait is then stored
    // as a multiple of kBonusWaitMultiple. When nextBonusWait gives none, "st5" keeps its value.
    SaveFile save = saveFile();
    save.addToInteger(kBonusRoundsKey, 1);
    flushStore();
    saveTime();
    if (const std::optional<int> next = nextBonusWait(getLifetimeCombinedRounds(), getWaitTime())) {
        save.setInteger(kBonusWaitKey, *next * kBonusWaitMultiple);
        flushStore();
    }
    preBonusPopupShown = false;
    // The wait is read after it is stored, so the message and the alert offer use the new wait.
    const int wait = getWaitTime();
    if (KovraPopup* over = bonusPopup(layer, KovraPopup::LargeIconOk, "BONUS ROUND OVER!",
                                      nextBonusMessage(wait), "bonusRoundIcon.png")) {
        addPopupToQueue(over);
    }
    if (wait == kOneHour) {
        if (KovraPopup* alert = bonusPopup(layer, KovraPopup::LargeIconOkNo, "SET ALERT?",
                                           "Get a reminder for\nyour next bonus!", "alertsIcon.png")) {
            // The first callback turns alerts on and the second turns them off.
            alert->setCallback(CallFunc::create([this] { crossPlat->setAlertsOn(true); }));
            alert->setCallback2(CallFunc::create([this] { crossPlat->setAlertsOn(false); }));
            addPopupToQueue(alert);
        }
    }
    playSfx("coinsAwarded");
}

void AppDelegate::saveTime() {
    current_utc_time(&bonusEndClock);
    const std::int64_t seconds = bonusEndClock.tv_sec;
    UserDefault* store = UserDefault::getInstance();
    // The check key holds the seconds times kBonusCheckMultiple, which checkedTimerSeconds
    // compares against. bonusEndClock keeps the same clock in memory.
    store->setStringForKey(std::string(kBonusEndClockKey).c_str(), std::to_string(seconds));
    store->setStringForKey(std::string(kBonusEndClockCheckKey).c_str(),
                           std::to_string(seconds * kBonusCheckMultiple));
    flushStore();
    if (crossPlat != nullptr) {
        crossPlat->saveInternetTimeAsynch();
    }
}

int AppDelegate::getWaitTime() {
    return bonusWait(saveFile().getInteger(kBonusRoundsKey), saveFile().getInteger(kBonusWaitKey));
}

std::int64_t AppDelegate::timeUntilBonus() {
    timespec clock{};
    current_utc_time(&clock);
    std::int64_t now = clock.tv_sec;
    const std::int64_t ended = storedSeconds(kBonusEndClockKey);
    // A missing value or a check that does not match means no timer is running; internet time is
    // requested and kNoBonusTime is answered.
    if (ended == 0 || checkedTimerSeconds(ended, storedSeconds(kBonusEndClockCheckKey)) != ended) {
        if (crossPlat != nullptr) {
            crossPlat->getInternetTimeAsynch();
        }
        return kNoBonusTime;
    }
    // The clock since boot started again: the time since the restart is taken as the time elapsed.
    if (now < ended) {
        // With ended 1000 and now 200, now becomes 1200, so the 200 seconds since the restart
        // count as elapsed.
        now += ended;
    }
    // With ended 1000, now 1500 and a wait of 3600, this gives 3100. A negative result is returned
    // as it is.
    const std::int64_t remaining = ended - now + getWaitTime();
    if (remaining < 1) {
        enableBonusRound();
    } else if (crossPlat != nullptr) {
        crossPlat->getInternetTimeAsynch();
    }
    return remaining;
}

std::int64_t AppDelegate::getSavedInternetTime() {
    // Both keys are parsed and checked against each other, the same way as the boot clock.
    return checkedTimerSeconds(storedSeconds(kBonusEndTimeKey), storedSeconds(kBonusEndTimeCheckKey));
}
