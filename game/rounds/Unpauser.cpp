// The resume countdown.
#include "game/rounds/Unpauser.h"

#include "engine/core/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "game/rounds/GameScene.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/ShootButton.h"

#include <new>
#include <string>

using namespace kovra;

namespace {

// The countdown label is scaled 1.5. The first number shows 0.25 s after the resume press, and
// each number then stays 0.5 s. The round therefore resumes about 1.75 s after the press: 0.25 s
// plus three ticks of 0.5 s.
constexpr float kLabelScale = 1.5f;
constexpr float kStartDelay = 0.25f;
constexpr float kTickSeconds = 0.5f;
constexpr int kCountFrom = 3;
// The delayed start carries this tag, so that a pause stops it and nothing else on the node.
constexpr int kCountdownActionTag = 7301;

// Two lines, for example 2 gives "RESUMING IN\n2...".
std::string countdownText(int count) {
    return "RESUMING IN\n" + std::to_string(count) + "...";
}

} // namespace

Unpauser* Unpauser::create() {
    // The nothrow new yields null on allocation failure. A node whose init fails is deleted here
    // rather than autoreleased.
    auto* unpauser = new (std::nothrow) Unpauser();
    if (unpauser != nullptr && unpauser->init()) {
        unpauser->autorelease();
        return unpauser;
    }
    delete unpauser;
    return nullptr;
}

bool Unpauser::init() {
    return Node::init();
}

void Unpauser::setup(DoubleLabel* centreLabel) {
    visibleSize = Director::getInstance()->getVisibleSize();
    label = centreLabel;
    if (label != nullptr && label->mainLabel != nullptr) {
        label->mainLabel->setHorizontalAlignment(TextHAlignment::CENTER);
        // The overlay is centred with the main label so that the two layers of the double label
        // stay on top of each other.
        label->overlayLabel->setHorizontalAlignment(TextHAlignment::CENTER);
        label->setScale(kLabelScale);
    }
    Node* holder = getParent();
    // The round is the grandparent: this node sits under the holder, which sits under the round.
    // setup must therefore run after the node is added under the holder, or scene stays null.
    scene = holder != nullptr ? dynamic_cast<GameScene*>(holder->getParent()) : nullptr;
    if (scene == nullptr) {
        log("Unpauser: not under a round's holder; the countdown resumes nothing");
    }
    count = 0;
}

void Unpauser::beginUnpauseCountdown() {
    Action* start = Sequence::create(DelayTime::create(kStartDelay),
                                     CallFunc::create([this] { beginUnpauseCountdown2(); }), nullptr);
    // The tag lets cancelCountdown stop this pending start if the round is paused again during the
    // 0.25 s wait, without touching other actions on the node.
    start->setTag(kCountdownActionTag);
    runAction(start);
}

void Unpauser::beginUnpauseCountdown2() {
    count = kCountFrom;
    if (scene != nullptr) {
        // The pause menu's buttons are hidden while the numbers run, so they cannot be pressed
        // mid-countdown. Missing buttons are skipped.
        for (Node* button : {static_cast<Node*>(scene->playButton), static_cast<Node*>(scene->restartButton),
                             static_cast<Node*>(scene->backButton)}) {
            if (button != nullptr) {
                button->setVisible(false);
            }
        }
    }
    if (label != nullptr) {
        label->setPosition(Vec2(visibleSize.width / 2, visibleSize.height / 2));
        label->setString(countdownText(count));
        label->setVisible(true);
    }
    schedule(schedule_selector(Unpauser::countdownTick), kTickSeconds);
}

void Unpauser::countdownTick(float) {
    // Trace: was 3 shows 2; was 2 shows 1; was 1 falls through, stops ticking, hides the label and
    // unpauses. Any count outside 2 to 3 also ends and resumes.
    const int was = count;
    count = was - 1;
    if (was > 1 && was <= kCountFrom) {
        if (label != nullptr) {
            label->setString(countdownText(count));
        }
        return;
    }
    unscheduleAllCallbacks();
    count = 0;
    if (label != nullptr) {
        label->setVisible(false);
    }
    if (scene != nullptr) {
        scene->unpause();
    }
}

void Unpauser::cancelCountdown() {
    unscheduleAllCallbacks();
    // Both stages are stopped, the ticks and the delayed start. A pause at any point then leaves
    // nothing that later resumes the round.
    stopActionByTag(kCountdownActionTag);
    count = 0;
    if (label != nullptr) {
        label->setVisible(false);
    }
}
