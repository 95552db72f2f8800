// The popup: building its parts, laying them out for a configuration, its modal touch handling and
// its way through the queue.
#include "game/shell/KovraPopup.h"

#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/PopupRules.h"

#include <algorithm>
#include <new>
#include <utility>

using namespace kovra;

namespace {

// ---- Art ----
constexpr const char* kBaseFrame = "POPUPbase.png";
// addButtons measures this frame to place the centre, left and right button spots, so the button
// band follows the OK art's size.
constexpr const char* kOkFrame = "POPUPokButton.png";
constexpr const char* kNoFrame = "POPUPnoButton.png";
constexpr const char* kOption1Frame = "POPUPoption1Button.png";
constexpr const char* kOption2Frame = "POPUPoption2Button.png";
constexpr const char* kSegmentFrame = "POPUPoverlaySegment.png";
constexpr const char* kLineFrame = "POPUPoverlayLine.png";
constexpr const char* kIconBorderFrame = "iconBorder.png";
constexpr const char* kIconBackingFrame = "iconBacking.png";
// Only lets init build and measure the icon; layOutWithIcon and layOutLargeIcon put the real frame
// on it.
constexpr const char* kPopupPlaceholderIcon = "hats/ICONHATcrown.png";
// layOutLargeIcon compares the frame name with this to give the alerts icon its own smaller scale.
constexpr const char* kAlertsIcon = "alertsIcon.png";
constexpr const char* kPopupFont = "mainFont.fnt";
constexpr const char* kPopupOverlayFont = "mainFontOverlay.fnt";
constexpr const char* kHourglassFile = "hourglass.json";
constexpr const char* kHourglassAnimation = "hourglass";
// Set once in addLabels; every showPopup replaces it.
constexpr const char* kFirstTitle = "TEST MESSAGE";
constexpr const char* kCloseSound = "buttonClick";

// ---- Layout ----
constexpr Color4B kBackdropColour{0, 0, 0, 70};
// The border's colour only until showPopup tints it.
constexpr Color3B kIconBorderColour{39, 199, 214};
// Worked from the panel in init: a 400 by 220 panel gives marginX 4 and marginY 6.6.
constexpr float kMarginXShare = 0.01f; // of the panel's width
constexpr float kMarginYShare = 0.03f; // of the panel's height
constexpr float kPanelScale = 1.15f;
// The panel's art is made for frames this many panels high (220 of 320 points, 440 of 640); on a lower
// window the popup shrinks by as much, or its rim would run off the window's top and bottom.
constexpr float kArtFrameInPanels = 320.0f / 220.0f;
// Labels start at half size; raiseToReadable in init may grow them again.
constexpr float kPopupLabelScale = 0.5f;
constexpr float kLineInset = 1.1f;            // line widths from the left margin
constexpr float kMessageBelowSegment = 0.55f; // top segment heights
constexpr float kCaptionAboveSegment = 0.55f; // bottom segment heights
constexpr float kPopupIconHeightShare = 0.625f; // of the panel's height
constexpr float kCaptionBelowIcon = 2.25f;    // icon heights
constexpr float kIconScale = 0.75f;
// The button centre sits this share of the OK button's height above the middle of the bottom
// segment.
constexpr float kButtonLift = 0.275f;        // OK button heights
constexpr float kButtonSpread = 0.6f;        // OK button widths
constexpr float kMessageUnderCaption = 0.1f; // caption heights between the two
// Example: a half room of 100 gives a wrap width of 0.9 * 2 * 100 = 180.
constexpr float kWrapWidthShare = 0.9f;      // of the room between the side lines
constexpr float kLargeIconScale = 1.5f;
constexpr float kLargeAlertsIconScale = 1.3f;
constexpr float kLargeIconLift = 0.2f; // icon heights
constexpr float kLargeIconTextShrink = 0.9f;
// With marginY 6.6 the gap is 3.3.
constexpr float kLargeIconGap = 0.5f; // vertical margins between the large icon and the texts by it
constexpr float kPurchaseIconScale = 1.1f;
constexpr float kPurchaseIconDrop = 0.18f;      // border heights
constexpr float kPurchaseCaptionBelow = 0.835f; // border heights
constexpr float kPictureWidthShare = 0.95f;     // of the room between the side lines
constexpr float kSharedPanelScale = 1.3f;
// Above every other part, which sit at z 1 to 3.
constexpr int kPopupPictureZ = 100;
constexpr int kLabelZ = 3;
// Seconds from closing to removal from the scene.
constexpr float kDestroyDelay = 0.1f;

// Shrinks no further than a player reads; a label under that already keeps its size.
void multiplyScale(DoubleLabel* label, float factor) {
    // With readableFactor 0.9 and a factor of 0.8 the scale is multiplied by 0.9; with
    // readableFactor 1.2 least is 1, so a shrink leaves the scale alone while a factor above 1
    // still applies in full.
    const float least = std::min(1.0f, readableFactor(label));
    if (factor != 1.0f) {
        label->setScale(label->getScaleX() * std::max(factor, least));
    }
}

// A label that would stand smaller than a player reads (a small window) grows to that size.
void raiseToReadable(DoubleLabel* label) {
    const float factor = readableFactor(label);
    // Only grows: a factor of 1 or less changes nothing.
    if (factor > 1.0f) {
        label->setScale(label->getScaleX() * factor);
    }
}

} // namespace

// ---- Creation ----

KovraPopup* KovraPopup::create() {
    // Allocation failure gives null instead of throwing; a failed init deletes the half-built
    // popup, and delete of null does nothing.
    auto* popup = new (std::nothrow) KovraPopup();
    if (popup != nullptr && popup->init()) {
        // On success the engine's autorelease pool holds the popup until a caller keeps it, for
        // example by adding it to a parent.
        popup->autorelease();
        return popup;
    }
    delete popup;
    return nullptr;
}

KovraPopup::~KovraPopup() {
    // Clears both callback members through their setters, the same path that swaps what the popup
    // holds.
    setCallback(nullptr);
    setCallback2(nullptr);
}

bool KovraPopup::init() {
    if (!initWithSpriteFrameName(kBaseFrame)) {
        log("KovraPopup: no popup without its panel %s", kBaseFrame);
        return false;
    }
    // The margins are set before the parts, since addOverlay, addLabels, addIcon and addButtons
    // place everything from them.
    visibleSize = Director::getInstance()->getVisibleSize();
    playsSound = false;
    const Size panel = getContentSize();
    marginX = kMarginXShare * panel.width;
    marginY = kMarginYShare * panel.height;
    setPosition(visibleSize.width / 2, visibleSize.height / 2);
    // The order matters: labels read the overlay's pieces, the icon moves the caption label and
    // the buttons read the bottom segment; the first part that fails stops the rest.
    if (!addBackdrop() || !addOverlay() || !addLabels() || !addIcon() || !addButtons()) {
        log("KovraPopup: a part of the popup is missing; no popup is made");
        return false;
    }
    // Hidden until showPopup, and touchBegan and the key listener ignore a hidden popup.
    setVisible(false);
    scaleToWindow(kPanelScale);
    // Runs after scaleToWindow, so the labels are judged at the popup's final scale.
    for (DoubleLabel* label : {titleLabel, messageLabel, captionLabel}) {
        raiseToReadable(label);
    }
    return true;
}

// The backdrop is the popup's child: it grows as the popup shrinks, to cover the window still.
void KovraPopup::scaleToWindow(float scale) {
    const Size panel = getContentSize();
    const float artFrame = kArtFrameInPanels * panel.height;
    // A 220-point panel frames in 320 points: a window 640 high keeps the scale 1.15, one 288 high
    // gets 1.15 * 288 / 320 = 1.035.
    const float fitted = artFrame > visibleSize.height ? scale * visibleSize.height / artFrame : scale;
    setScale(fitted);
    // Dividing by the scale makes the backdrop exactly window-sized on screen; a width of 960 at
    // 1.2 is 800 in panel units, placed at (400 - 800) / 2 = -200 on a 400-wide panel to centre
    // it.
    const Size covered(visibleSize.width / fitted, visibleSize.height / fitted);
    backdrop->setContentSize(covered);
    backdrop->setPosition((panel.width - covered.width) / 2, (panel.height - covered.height) / 2);
}

// Deliberately does nothing: the popup's frame never changes through an animation name.
void KovraPopup::setDisplayFrameWithAnimationName(const std::string&, ssize_t) {}

Sprite* KovraPopup::addPart(const char* frame, int z) {
    Sprite* part = Sprite::createWithSpriteFrameName(frame);
    // A missing frame gives null and adds nothing; each caller checks the result.
    if (part != nullptr) {
        addChild(part, z);
    }
    return part;
}

DoubleLabel* KovraPopup::addLabel(const Vec2& position) {
    DoubleLabel* label = DoubleLabel::create();
    // A label whose fonts fail to load is never added, and null makes init fail.
    if (label == nullptr || !label->setup(kPopupFont, kPopupOverlayFont)) {
        return nullptr;
    }
    label->setScale(kPopupLabelScale);
    label->setPosition(position);
    addChild(label, kLabelZ);
    return label;
}

bool KovraPopup::addBackdrop() {
    backdrop = LayerColor::create(kBackdropColour);
    if (backdrop == nullptr) {
        return false;
    }
    // Z -1 draws the backdrop under the panel's own art.
    addChild(backdrop, -1);
    return true;
}

// Two segments across the top and bottom, two lines down the sides.
bool KovraPopup::addOverlay() {
    Sprite* top = addPart(kSegmentFrame, 2);
    Sprite* bottom = addPart(kSegmentFrame, 2);
    Sprite* left = addPart(kLineFrame, 1);
    Sprite* right = addPart(kLineFrame, 1);
    if (top == nullptr || bottom == nullptr || left == nullptr || right == nullptr) {
        return false;
    }
    const Size panel = getContentSize();
    const float segmentHeight = top->getBoundingBox().size.height;
    // The top segment's top edge meets the panel's top; x is shifted right by marginX, which every
    // centred part here repeats.
    top->setPosition(panel.width / 2 + marginX, panel.height - segmentHeight / 2);
    // Turned half a circle so the same segment art faces the other way at the bottom.
    bottom->setRotation(180.0f);
    bottom->setPosition(top->getPositionX(), bottom->getBoundingBox().size.height / 2 + marginY);
    const float lineHeight = left->getContentSize().height;
    // Example: top at y 200, bottom at 20, bottom height 30 and marginY 6.6 give 200 - 20 - 30 +
    // 3.3 = 153.3; a 100-high line scales by 1.533.
    const float span =
        top->getPositionY() - bottom->getPositionY() - bottom->getBoundingBox().size.height + marginY / 2;
    // A line frame of zero height keeps scale 1 rather than dividing by zero.
    const float lineScale = lineHeight > 0.0f ? span / lineHeight : 1.0f;
    left->setScaleY(lineScale);
    right->setScaleY(lineScale);
    left->setPosition(marginX + kLineInset * left->getBoundingBox().size.width,
                      panel.height / 2 + marginY / 2);
    right->setPosition(panel.width - marginX, left->getPositionY());
    // The order top, bottom, left, right is relied on by index in addLabels, addButtons,
    // stackIconOverCaption and halfRoomBetweenLines.
    overlayPieces = {top, bottom, left, right};
    return true;
}

bool KovraPopup::addLabels() {
    const Sprite* top = overlayPieces[0];
    const Sprite* bottom = overlayPieces[1];
    const float topHeight = top->getBoundingBox().size.height;
    // The title sits on the top segment's middle, at the shifted centre shared with the bottom
    // segment.
    titleLabel = addLabel(Vec2(bottom->getPositionX(), top->getPositionY()));
    messageLabel = addLabel(Vec2(5 * marginX, top->getPositionY() - kMessageBelowSegment * topHeight));
    // Its height here is provisional; addIcon moves it under the icon.
    captionLabel =
        addLabel(Vec2(getContentSize().width / 2 + marginX,
                      bottom->getPositionY() + kCaptionAboveSegment * bottom->getBoundingBox().size.height));
    if (titleLabel == nullptr || messageLabel == nullptr || captionLabel == nullptr) {
        return false;
    }
    titleLabel->setString(kFirstTitle);
    messageLabel->setColor(Color3B::BLACK);
    messageLabel->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    captionLabel->setColor(Color3B::BLACK);
    captionLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    return true;
}

bool KovraPopup::addIcon() {
    icon = addPart(kPopupPlaceholderIcon, 3);
    iconBorder = addPart(kIconBorderFrame, 2);
    iconBacking = addPart(kIconBackingFrame, 1);
    if (icon == nullptr || iconBorder == nullptr || iconBacking == nullptr) {
        return false;
    }
    const Size panel = getContentSize();
    icon->setPosition(panel.width / 2 + marginX, kPopupIconHeightShare * panel.height + marginY / 2);
    // Measured before the icon is scaled to 0.75, so the caption sits 2.25 unscaled icon heights
    // below the icon's centre.
    captionLabel->setPositionY(icon->getPositionY() - kCaptionBelowIcon * icon->getBoundingBox().size.height);
    icon->setScale(kIconScale);
    // Border and backing take the icon's place and scale; z 3 over 2 over 1 stacks icon over
    // border over backing.
    iconBorder->setPosition(icon->getPosition());
    iconBorder->setScale(icon->getScaleX());
    iconBorder->setColor(kIconBorderColour);
    iconBacking->setPosition(iconBorder->getPosition());
    iconBacking->setScale(icon->getScaleX());
    return true;
}

bool KovraPopup::addButtons() {
    okButton = addPart(kOkFrame, 3);
    noButton = addPart(kNoFrame, 3);
    if (okButton == nullptr || noButton == nullptr) {
        return false;
    }
    const Sprite* bottom = overlayPieces[1];
    const Size okSize = okButton->getBoundingBox().size;
    // Example: an OK button 80 wide puts the left and right spots 48 points either side of this
    // centre; the three spots are kept so placeButtons can reuse them on every show.
    buttonCentre =
        Vec2(bottom->getPositionX(), bottom->getBoundingBox().size.height / 2 + kButtonLift * okSize.height);
    buttonLeft = buttonCentre - Vec2(kButtonSpread * okSize.width, 0);
    buttonRight = buttonCentre + Vec2(kButtonSpread * okSize.width, 0);
    okButton->setPosition(buttonLeft);
    noButton->setPosition(buttonRight);
    return true;
}

// ---- Filling and laying out ----

void KovraPopup::showPopup(ButtonConfig config, Color3B tint, bool backdropShown, std::string title,
                           std::string message, bool iconShown, std::string iconFrame, std::string caption) {
    // Only logged; the configuration is still passed on to placeButtons and popupButtons.
    if (config < Ok || config > OkNoQuit) {
        log("KovraPopup: button configuration %d is unknown; the popup gets an OK button that closes it",
            static_cast<int>(config));
    }
    backdrop->setVisible(backdropShown);
    for (Sprite* piece : overlayPieces) {
        piece->setColor(tint);
    }
    iconBorder->setColor(tint);
    tintLabels(tint);
    titleLabel->setString(title);
    messageLabel->setString(message);
    for (Sprite* part : {icon, iconBorder, iconBacking}) {
        part->setVisible(iconShown);
    }
    // Layout first, so the buttons and the large icon layout work from the icon and caption
    // positions it leaves.
    if (iconShown) {
        layOutWithIcon(iconFrame, caption, message);
    } else {
        layOutWithoutIcon();
    }
    placeButtons(config);
    // Runs after placeButtons and sets the icon visible itself, so a large icon shows even when
    // iconShown is false.
    if (popupButtons(config).largeIcon) {
        layOutLargeIcon(iconFrame, message);
    }
    // The listeners are remade on each show; visibility comes last, so nothing is claimed before
    // the popup is laid out.
    listenForTouches();
    listenForKeys();
    setVisible(true);
}

// The texts on the body take the shades of the tint and its partner that read on it; the title on
// its band would vanish in the tint, so it takes the shades that stand out from that.
void KovraPopup::tintLabels(Color3B tint) {
    const MessageShades message = messageShades(tint);
    for (DoubleLabel* label : {messageLabel, captionLabel}) {
        // The overlay label takes the face colour, the label itself the outline.
        label->overlayLabel->setColor(message.face);
        label->setColor(message.outline);
    }
    const TitleShades title = titleShades(tint);
    titleLabel->overlayLabel->setColor(title.face);
    titleLabel->setColor(title.outline);
}

void KovraPopup::layOutWithoutIcon() {
    captionLabel->setVisible(false);
    // With no icon the message centres on the panel's middle, shifted by marginX and marginY / 2
    // as the overlay is.
    messageLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    messageLabel->setPosition(getContentSize().width / 2 + marginX,
                              getContentSize().height / 2 + marginY / 2);
}

void KovraPopup::layOutWithIcon(const std::string& iconFrame, const std::string& caption,
                                const std::string& message) {
    icon->setSpriteFrame(iconFrame);
    captionLabel->setString(caption);
    // Read before the caption shrinks, so the message keeps its distance from the caption's
    // unshrunk box.
    const Rect captionBox = captionLabel->getBoundingBox();
    multiplyScale(messageLabel, messageShrink(message));
    messageLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    // The caption's anchor is at its bottom, so its box's lowest edge is its y; the message's top
    // goes a tenth of a caption height under it.
    messageLabel->setPosition(captionLabel->getPositionX(),
                              captionBox.getMinY() - kMessageUnderCaption * captionBox.size.height);
    wrapBetweenLines(messageLabel);
    multiplyScale(captionLabel, captionShrink(caption.size()));
    captionLabel->setVisible(true);
}

void KovraPopup::setMessageScale(float scale) {
    messageLabel->setScale(scale);
    // Growing may follow the given scale, and the wrap width depends on scale, so the lines are
    // broken again afterwards.
    raiseToReadable(messageLabel);
    breakAtSideLines(messageLabel);
}

// A line longer than the room between the side lines breaks, and the lines are centred.
void KovraPopup::wrapBetweenLines(DoubleLabel* label) {
    for (Label* part : {label->mainLabel, label->overlayLabel}) {
        part->setAlignment(TextHAlignment::CENTER);
    }
    breakAtSideLines(label);
}

// The engine's labels take the width they wrap at in their parent's units, after their scale.
void KovraPopup::breakAtSideLines(DoubleLabel* label) {
    // Example: at x 200 with the left line ending at 40 and the right starting at 380, the half
    // room is 160 and the width 288; a negative room is clamped to 0 before the unsigned cast.
    const float width = kWrapWidthShare * 2 * halfRoomBetweenLines(label->getPositionX());
    for (Label* part : {label->mainLabel, label->overlayLabel}) {
        part->setMaxLineWidth(static_cast<unsigned int>(std::max(width, 0.0f)));
    }
}

void KovraPopup::placeButtons(int config) {
    const PopupButtons& buttons = popupButtons(config);
    // The tags decide what press does for each button.
    okButton->setTag(buttons.okTag);
    noButton->setTag(buttons.noTag);
    okButton->setVisible(buttons.placement != ButtonPlacement::None);
    noButton->setVisible(buttons.placement == ButtonPlacement::Pair);
    // Null leaves the back key without effect, though keyReleased still stops its event.
    backKeyButton = buttons.backKey == BackKeyPress::OkButton   ? okButton
                    : buttons.backKey == BackKeyPress::NoButton ? noButton
                                                                : nullptr;
    if (buttons.placement == ButtonPlacement::Centre) {
        okButton->setPosition(buttonCentre);
        // Resets the frame, since an earlier Pair layout may have left an option frame on this
        // button.
        okButton->setSpriteFrame(kOkFrame);
    } else if (buttons.placement == ButtonPlacement::Pair) {
        okButton->setPosition(buttonLeft);
        noButton->setPosition(buttonRight);
        okButton->setSpriteFrame(buttons.optionFrames ? kOption1Frame : kOkFrame);
        noButton->setSpriteFrame(buttons.optionFrames ? kOption2Frame : kNoFrame);
    }
    if (buttons.hourglass) {
        addHourglass();
    }
}

// Turns in the middle of the panel, half its height tall, until the popup's creator closes it.
void KovraPopup::addHourglass() {
    AppDelegate* app = AppDelegate::get();
    // Missing app or skeleton data just leaves the popup without an hourglass.
    skSkeletonData* data = app != nullptr ? app->getSkeletonData(kHourglassFile) : nullptr;
    skel::SkeletonAnimation* turning =
        data != nullptr ? skel::SkeletonAnimation::createWithData(data) : nullptr;
    if (turning == nullptr) {
        log("KovraPopup: no hourglass without %s; the popup waits without it", kHourglassFile);
        return;
    }
    // Showing a second hourglass configuration replaces the first rather than stacking two.
    if (hourglass != nullptr) {
        hourglass->removeFromParentAndCleanup(true);
    }
    hourglass = turning;
    hourglass->setAnimation(0, kHourglassAnimation, true);
    // Applies the first pose so that the bounding box has a height to measure.
    hourglass->update(0.0f);
    const float height = hourglass->getBoundingBox().size.height;
    const Size panel = getContentSize();
    if (height > 0.0f) {
        // Example: a skeleton 80 high on a 220-high panel scales by 110 / 80 = 1.375.
        hourglass->setScale(panel.height / 2 / height);
    }
    hourglass->setPosition(panel.width / 2 + marginX,
                           panel.height / 2 + marginY / 2 - hourglass->getBoundingBox().size.height / 2);
    addChild(hourglass, icon->getLocalZOrder());
}

void KovraPopup::layOutLargeIcon(const std::string& iconFrame, const std::string& message) {
    icon->setSpriteFrame(iconFrame);
    // Example: an icon 60 high at scale 1.5 is 90 high, and the next line lifts it 0.2 * 90 = 18.
    icon->setScale(iconFrame == kAlertsIcon ? kLargeAlertsIconScale : kLargeIconScale);
    icon->setPositionY(icon->getPositionY() + kLargeIconLift * icon->getBoundingBox().size.height);
    icon->setVisible(true);
    iconBorder->setVisible(false);
    iconBacking->setVisible(false);
    multiplyScale(titleLabel, kLargeIconTextShrink);
    multiplyScale(captionLabel, kLargeIconTextShrink);
    // The caption now carries the message text beside the large icon.
    captionLabel->setString(message);
    captionLabel->setVisible(true);
    stackIconOverCaption();
}

// The caption grows upwards from its place, so a message of two lines runs into the icon over it. The
// icon keeps its place when it can: the caption goes under it, down to the button band; what is still
// missing raises the icon, and what the title band leaves too little room for shrinks it.
void KovraPopup::stackIconOverCaption() {
    // With marginY 6.6 the gap is 3.3; floor and ceiling are the inner edges of the bottom and top
    // segments less that gap.
    const float gap = kLargeIconGap * marginY;
    const float floor = overlayPieces[1]->getBoundingBox().getMaxY() + gap;
    const float ceiling = overlayPieces[0]->getBoundingBox().getMinY() - gap;
    const Rect caption = captionLabel->getBoundingBox();
    // Example: floor 43.3, caption from 60 to 100 and icon bottom 90 give max(83.3, min(100,
    // 86.7)) = 86.7, so the caption drops 13.3; a caption 60 high gives max(103.3, 86.7) = 103.3
    // instead.
    const float captionTop = std::max(floor + caption.size.height,
                                      std::min(caption.getMaxY(), icon->getBoundingBox().getMinY() - gap));
    captionLabel->setPositionY(captionLabel->getPositionY() + captionTop - caption.getMaxY());
    const float iconFloor = captionTop + gap;
    const Rect iconBox = icon->getBoundingBox();
    // In the second case the icon floor is 106.6 and an icon starting at 90 rises by 16.6.
    if (iconBox.getMinY() < iconFloor) {
        icon->setPositionY(icon->getPositionY() + iconFloor - iconBox.getMinY());
    }
    const float room = ceiling - iconFloor;
    // The scale is cut so the icon's height equals the room, then the icon is centred in it; no
    // room at all leaves it as it stands.
    if (icon->getBoundingBox().getMaxY() > ceiling && room > 0.0f) {
        icon->setScale(icon->getScaleX() * room / iconBox.size.height);
        icon->setPositionY(iconFloor + room / 2);
    }
}

void KovraPopup::setPurchaseMode() {
    // Works from the icon layout showPopup left; border and backing take the new scale and place
    // so the three stay stacked.
    icon->setScale(kPurchaseIconScale);
    iconBorder->setScale(icon->getScaleX());
    iconBacking->setScale(icon->getScaleX());
    const float borderHeight = iconBorder->getBoundingBox().size.height;
    icon->setPositionY(icon->getPositionY() - kPurchaseIconDrop * borderHeight);
    iconBorder->setPosition(icon->getPosition());
    iconBacking->setPosition(icon->getPosition());
    // Example: a border 80 high drops the icon 14.4 and puts the caption 66.8 under the icon's
    // centre.
    captionLabel->setPositionY(icon->getPositionY() - kPurchaseCaptionBelow * borderHeight);
    messageLabel->setVisible(false);
}

float KovraPopup::halfRoomBetweenLines(float x) const {
    // The distance to the nearer side line; negative when x lies beyond one.
    return std::min(x - overlayPieces[2]->getBoundingBox().getMaxX(),
                    overlayPieces[3]->getBoundingBox().getMinX() - x);
}

void KovraPopup::sharePopupWithSprite(Sprite* picture) {
    const float pictureWidth = picture != nullptr ? picture->getContentSize().width : 0.0f;
    // A null picture or one without width returns early, so the scale below never divides by zero.
    if (pictureWidth <= 0.0f) {
        log("KovraPopup: no picture to share, or one without width");
        return;
    }
    setScale(1.0f);
    const Size panel = getContentSize();
    const float middle = panel.width / 2 + marginX;
    picture->setPosition(middle, panel.height / 2 + marginY / 2);
    // Example: a half room of 170 gives 323 points, so a picture 646 wide scales by 0.5.
    picture->setScale(kPictureWidthShare * 2 * halfRoomBetweenLines(middle) / pictureWidth);
    addChild(picture, kPopupPictureZ);
    // The panel is then fitted to the window at the larger scale, and the backdrop is re-covered
    // with it.
    scaleToWindow(kSharedPanelScale);
}

// ---- Callbacks ----

void KovraPopup::setCallback(CallFunc* action) {
    exchangeRetained(callback, action);
}

void KovraPopup::setCallback2(CallFunc* action) {
    exchangeRetained(callback2, action);
}

// ---- Touches ----

void KovraPopup::listenForTouches() {
    if (touchListener != nullptr) {
        // Removes the previous show's listener, so repeated shows leave one listener.
        getEventDispatcher()->removeEventListener(touchListener);
    }
    touchListener = EventListenerTouchOneByOne::create();
    // Claimed touches are swallowed and never reach the pages under the popup.
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](Touch* touch, Event*) {
        return touchBegan(touch);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
}

// Modal: while visible every touch is claimed, pressed buttons or not.
bool KovraPopup::touchBegan(Touch* touch) {
    if (!isVisible()) {
        return false;
    }
    // Buttons are children, so their boxes are compared in the popup's own space.
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    for (const Sprite* button : {okButton, noButton}) {
        if (button->isVisible() && button->getBoundingBox().containsPoint(point)) {
            // Only the first hit button is pressed.
            press(button);
            break;
        }
    }
    return true;
}

void KovraPopup::press(const Sprite* button) {
    switch (button->getTag()) {
    case kCloseTag:
        break;
    case kCallbackTag:
        // The close tag above closes without an action; these two run their callback first.
        runOnce(callback);
        break;
    case kSecondCallbackTag:
        runOnce(callback2);
        break;
    // A tag without an action neither runs anything nor closes the popup.
    default:
        return;
    }
    closePopup();
}

// The action runs on the parent's action manager, at its next step; the member is cleared so that it
// is released once only.
void KovraPopup::runOnce(CallFunc*& action) {
    CallFunc* pressed = std::exchange(action, nullptr);
    if (pressed == nullptr) {
        return;
    }
    // With no parent the action never runs but is still released.
    if (Node* parent = getParent()) {
        parent->runAction(pressed);
    }
    pressed->release();
}

// ---- Keys ----

// Acts on the release, as the pages under it do, so that no release of the key reaches them.
void KovraPopup::listenForKeys() {
    if (keyListener != nullptr) {
        getEventDispatcher()->removeEventListener(keyListener);
    }
    keyListener = EventListenerKeyboard::create();
    keyListener->onKeyPressed = [this](EventKeyboard::KeyCode, Event* event) {
        // Presses are stopped only while visible; a hidden popup passes keys on.
        if (isVisible()) {
            event->stopPropagation();
        }
    };
    keyListener->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
        keyReleased(code, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keyListener, this);
}

void KovraPopup::keyReleased(EventKeyboard::KeyCode code, Event* event) {
    if (!isVisible()) {
        return;
    }
    // Every released key is stopped while visible, not just the back key.
    event->stopPropagation();
    if (EventKeyboard::isBackKey(code) && backKeyButton != nullptr) {
        press(backKeyButton);
    }
}

// ---- Closing and the queue ----

void KovraPopup::closePopup() {
    // Hidden at once, so touches and keys pass through before the delayed removal.
    setVisible(false);
    scheduleOnce(schedule_selector(KovraPopup::destroy), kDestroyDelay);
    if (AppDelegate* app = AppDelegate::get()) {
        // The app is told at once, before the popup leaves the scene.
        app->popupClosed(this);
        app->playSfx(kCloseSound);
    }
}

// Kept alive to the end of the frame: the scheduler is still calling it.
void KovraPopup::destroy(float) {
    // The retain keeps the popup from being freed inside the removal; autorelease lets it go at
    // the end of the frame.
    retain();
    removeFromParentAndCleanup(true);
    autorelease();
}

void KovraPopup::onEnter() {
    Sprite::onEnter();
    if (AppDelegate* app = AppDelegate::get()) {
        // Entering the scene is what sets the popup queue moving.
        app->processPopupQueue();
    }
}

void KovraPopup::onExit() {
    Sprite::onExit();
    // Both exit and cleanup tell the app, so a removal with cleanup reports the popup leaving
    // twice.
    leaveQueue();
}

void KovraPopup::cleanup() {
    Sprite::cleanup();
    leaveQueue();
}

void KovraPopup::leaveQueue() {
    if (AppDelegate* app = AppDelegate::get()) {
        app->popupLeftScene(this);
    }
}
