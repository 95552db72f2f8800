// The game's one modal message box: a tinted panel with a title, a message, an optional icon with a
// caption and up to two buttons over a dimmed screen, shown one at a time through the popup queue.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/math/Color.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Sprite.h"

#include <string>
#include <vector>

class DoubleLabel;

namespace kovra {
class CallFunc;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class LayerColor;
class Touch;
namespace skel {
class SkeletonAnimation;
}
} // namespace kovra

// Every screen makes its popups the same way:
//
//     KovraPopup* popup = KovraPopup::create();       // null (logged) when its art is missing
//     popup->setCallback(CallFunc::create(...));      // optional, run on the popup's parent
//     popup->showPopup(KovraPopup::OkNo, tint, true, "TITLE", "Message", false, "", "");
//     popup->setVisible(false);
//     layer->addChild(popup, 2000);
//     AppDelegate::get()->addPopupToQueue(popup);     // shown when it reaches the front
//
// While visible it claims and swallows every touch and key; a button press runs the button's callback
// (once) on the popup's parent, hides the popup, tells the queue and removes the popup 0.1 s later. The
// back key presses the cancel button, else the only one (PopupRules.h). A popup leaving the scene
// leaves the queue too. Main thread only.
class KovraPopup : public kovra::Sprite {
public:
    // The buttons and their tags (see PopupRules.h).
    enum ButtonConfig : int {
        Ok = 0,            // OK closes
        OkNo = 1,          // OK runs the callback, NO closes
        OkAction = 2,      // OK runs the callback
        Hourglass = 3,     // no buttons, a turning hourglass; its creator closes it
        TwoOptions = 4,    // option 1 runs the callback, option 2 the second callback
        NoButtons = 5,     // no buttons
        LargeIconOk = 6,   // large icon; OK closes
        LargeIconOkNo = 7, // large icon; OK runs the callback, NO the second callback
        OkNoLogIn = 8,     // as OkNo
        OkNoQuit = 9,      // as OkNo
    };

    // Autoreleased, hidden, scaled 1.15 (less on a window lower than its art is made for). Null, with a log
    // line, when a frame or font of the popup is missing.
    static KovraPopup* create();
    ~KovraPopup() override;
    bool init() override;
    // A popup shows no frame animations: does nothing.
    void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) override;

    // Fills and lays out the popup for the configuration, makes its touch and key listeners and shows it.
    void showPopup(ButtonConfig config, kovra::Color3B tint, bool backdropShown, std::string title,
                   std::string message, bool iconShown, std::string iconFrame, std::string caption);
    // Keep (retained) the action of the button with tag 1, or tag 2; the previous one is released.
    void setCallback(kovra::CallFunc* action);
    void setCallback2(kovra::CallFunc* action);
    // The large-icon layout: a larger icon, the message hidden (the large-icon configurations show it
    // as the caption). Just before or just after showPopup.
    void setPurchaseMode();
    // The message at the scale given, set after showPopup by a screen whose message is long; never
    // smaller than a player reads, and then broken where a line is wider than the room between the
    // side lines.
    void setMessageScale(float scale);
    // Puts a picture into the panel, 95 % of the room between its side lines wide, and scales the
    // popup to 1.3 (less on a window lower than its art is made for).
    void sharePopupWithSprite(kovra::Sprite* picture);
    // Hides the popup, tells the queue, plays "buttonClick" and removes the popup 0.1 s later.
    void closePopup();
    // Removes the popup from its parent with clean-up.
    void destroy(float dt);

    // Entering the scene shows the queue's front; leaving it takes the popup out of the queue.
    void onEnter() override;
    void onExit() override;
    // A scene replaced before it ever ran sends its popups no onExit, only this.
    void cleanup() override;

    // ---- parts, for screens that adjust a popup ----
    kovra::Size visibleSize;
    kovra::LayerColor* backdrop = nullptr; // covers the screen behind the panel
    kovra::EventListenerTouchOneByOne* touchListener = nullptr;
    kovra::EventListenerKeyboard* keyListener = nullptr;
    kovra::Sprite* okButton = nullptr;
    kovra::Sprite* noButton = nullptr;
    kovra::Sprite* backKeyButton = nullptr; // the button the back key presses; null: the key does nothing
    DoubleLabel* titleLabel = nullptr;
    DoubleLabel* messageLabel = nullptr;
    DoubleLabel* captionLabel = nullptr;
    kovra::Sprite* icon = nullptr;
    kovra::Sprite* iconBorder = nullptr;
    kovra::Sprite* iconBacking = nullptr;
    kovra::skel::SkeletonAnimation* hourglass = nullptr; // configuration 3 only
    kovra::CallFunc* callback2 = nullptr;                // retained
    kovra::CallFunc* callback = nullptr;                 // retained
    kovra::Vec2 buttonCentre;
    kovra::Vec2 buttonLeft;
    kovra::Vec2 buttonRight;
    std::vector<kovra::Sprite*> overlayPieces; // top and bottom segments, left and right lines
    float marginX = 0.0f;
    float marginY = 0.0f;
    bool playsSound = false; // the queue plays "itemPopup" when it shows this popup

private:
    KovraPopup() = default;

    void leaveQueue();
    // Scales the popup, shrunk on a window lower than its art is made for, its backdrop over the window.
    void scaleToWindow(float scale);

    // Each builds its parts; false (logged) when one cannot be made.
    bool addBackdrop();
    bool addOverlay();
    bool addLabels();
    bool addIcon();
    bool addButtons();
    // A part from the sheet, added at z; null (logged) when the frame is missing.
    kovra::Sprite* addPart(const char* frame, int z);
    // From the point across the panel to the nearer of its side lines' inner edges.
    float halfRoomBetweenLines(float x) const;
    DoubleLabel* addLabel(const kovra::Vec2& position);

    void tintLabels(kovra::Color3B tint);
    void layOutWithoutIcon();
    void layOutWithIcon(const std::string& iconFrame, const std::string& caption, const std::string& message);
    void wrapBetweenLines(DoubleLabel* label);
    // Lines longer than that room break; the alignment is kept.
    void breakAtSideLines(DoubleLabel* label);
    void placeButtons(int config);
    void addHourglass();
    void layOutLargeIcon(const std::string& iconFrame, const std::string& message);
    void stackIconOverCaption();
    void listenForTouches();
    void listenForKeys();

    bool touchBegan(kovra::Touch* touch);
    void keyReleased(kovra::EventKeyboard::KeyCode code, kovra::Event* event);
    void press(const kovra::Sprite* button);
    // Runs the action on the parent once and lets it go.
    void runOnce(kovra::CallFunc*& action);
};
