// The overlay host: modal views, their input, and toasts.
#include "app/native/overlay/SystemOverlayHost.h"

#include "app/native/overlay/OverlayStyle.h"
#include "app/native/overlay/OverlayView.h"
#include "app/native/overlay/ScreenContents.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "game/shell/DoubleLabel.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace kovra {
namespace {

const std::string kHostName = "system-overlay-host";
constexpr int kViewZ = 10;
constexpr int kToastZ = 20;
// Narrow enough to find room beside a page's window on a 4:3 screen; longer texts take two lines.
constexpr float kToastWidthShare = 0.36f;
constexpr float kToastGapShare = 0.02f;   // of the window's height, between toasts and around them
constexpr float kToastRowsPerWindow = 48; // the places tried, down the window
constexpr float kToastColumnsPerWindow = 32;
// Around the text, of its line's height: a third of the letters' height and more at every size.
constexpr float kToastPadding = 0.4f;
const Color3B kToastTint{40, 40, 48};

// A toast: its text on a dark plate.
Node* makeToast(std::string_view text) {
    const Size window = Director::getInstance()->getWinSize();
    DoubleLabel* label = overlay::makeLabel(text, overlay::kSmallTextHeight, window.width * kToastWidthShare);
    Node* toast = Node::create();
    toast->setName(std::string(text));
    if (label == nullptr) {
        return toast;
    }
    const float padding = kToastPadding * overlay::readableShare(overlay::kSmallTextHeight) * window.height;
    const Size size(label->getContentSize().width * label->getScaleX() + 2 * padding,
                    label->getContentSize().height * label->getScaleY() + 2 * padding);
    toast->setContentSize(size);
    toast->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    if (DrawNode* plate = DrawNode::create()) {
        const Vec2 corners[] = {Vec2::ZERO, Vec2(size.width, 0), Vec2(size.width, size.height),
                                Vec2(0, size.height)};
        plate->drawPolygon(corners, 4, overlay::shade(kToastTint, 0.0f), 1.5f,
                           overlay::shade(kToastTint, 0.6f));
        toast->addChild(plate);
    }
    label->setPosition(Vec2(size.width / 2, size.height / 2));
    toast->addChild(label, 1);
    return toast;
}

// The panels shown now that a player reads whole, in world points: the game's popup's and a system
// view's (ScreenContents.h). A notice keeps off them, and waits while they leave it no room.
std::vector<Rect> panelsReadWhole(const ScreenContents& shown) {
    std::vector<Rect> panels;
    for (const ScreenContents::Frame& frame : shown.frames()) {
        if (frame.layer != ScreenContents::kScreen && !shown.hidden(frame.box, frame.order)) {
            panels.push_back(frame.box);
        }
    }
    return panels;
}

// What a notice leaves clear: every text, button and icon the screen shows, those panels, and the
// figures of a round in play with the panels where its enemies step. Other figures it may stand over
// for the seconds it lasts, when no place clear of them is left.
std::vector<Rect> keepClear(const ScreenContents& shown, bool figuresToo) {
    std::vector<Rect> boxes = panelsReadWhole(shown);
    for (const ScreenContents::Text& text : shown.texts()) {
        if (!shown.hidden(text.box, text.order)) {
            boxes.push_back(text.box);
        }
    }
    for (const ScreenContents::Picture& picture : shown.pictures()) {
        if (!shown.hidden(picture.box, picture.order) &&
            (figuresToo || picture.kind != ScreenContents::PictureKind::Figure)) {
            boxes.push_back(picture.box);
        }
    }
    boxes.insert(boxes.end(), shown.playPanels().begin(), shown.playPanels().end());
    return boxes;
}

bool clearOf(const Rect& block, const std::vector<Rect>& boxes) {
    return std::none_of(boxes.begin(), boxes.end(),
                        [&block](const Rect& box) { return box.intersectsRect(block); });
}

Rect around(const Rect& box, float gap) {
    return Rect(box.getMinX() - gap, box.getMinY() - gap, box.size.width + 2 * gap,
                box.size.height + 2 * gap);
}

// The places tried along a row, from the middle outwards, then its two ends.
std::vector<float> rowPlaces(float middle, float leftmost, float rightmost, float step) {
    std::vector<float> places;
    if (middle >= leftmost && middle <= rightmost) {
        places.push_back(middle);
    }
    for (float offset = step; middle - offset >= leftmost || middle + offset <= rightmost; offset += step) {
        for (const float x : {middle - offset, middle + offset}) {
            if (x >= leftmost && x <= rightmost) {
                places.push_back(x);
            }
        }
    }
    places.push_back(leftmost);
    places.push_back(rightmost);
    return places;
}

// The bottom left corner of a notice's plate at the top middle of the area.
Vec2 topMiddle(Size plate, const Rect& area) {
    const float gap = area.size.height * kToastGapShare;
    return Vec2(area.getMidX() - plate.width / 2, area.getMaxY() - gap - plate.height);
}

// The bottom left corner of a notice's plate: the first place, from the top of the area down and from
// its middle outwards, where the plate with a gap around it covers none of the boxes; none when there
// is no such place.
std::optional<Vec2> noticeCorner(Size plate, const Rect& area, const std::vector<Rect>& shown) {
    const float gap = area.size.height * kToastGapShare;
    const Vec2 start = topMiddle(plate, area);
    const std::vector<float> places =
        rowPlaces(start.x, area.getMinX() + gap, area.getMaxX() - gap - plate.width,
                  area.size.width / kToastColumnsPerWindow);
    for (float y = start.y; y >= area.getMinY() + gap; y -= area.size.height / kToastRowsPerWindow) {
        for (const float x : places) {
            if (clearOf(around(Rect(Vec2(x, y), plate), gap), shown)) {
                return Vec2(x, y);
            }
        }
    }
    return std::nullopt;
}

// The middle of a notice's plate: clear of what the screen shows, its figures too where there is room,
// and of the other notices' plates; none when there is no such place.
std::optional<Vec2> noticePlace(Size plate, const Rect& area, const ScreenContents& shown,
                                const std::vector<Rect>& notices) {
    for (const bool figuresToo : {true, false}) {
        std::vector<Rect> boxes = keepClear(shown, figuresToo);
        boxes.insert(boxes.end(), notices.begin(), notices.end());
        if (const std::optional<Vec2> corner = noticeCorner(plate, area, boxes)) {
            return *corner + Vec2(plate.width / 2, plate.height / 2);
        }
    }
    return std::nullopt;
}

// Shown and its seconds running, or hidden and waiting with its seconds stopped.
void showToast(Node* toast, bool shown) {
    if (toast->isVisible() == shown) {
        return;
    }
    toast->setVisible(shown);
    if (shown) {
        toast->resume();
    } else {
        toast->pause();
    }
}

} // namespace

SystemOverlayHost* SystemOverlayHost::existing() {
    if (!Director::hasInstance()) {
        return nullptr;
    }
    Scene* root = Director::getInstance()->existingOverlayRoot();
    return root != nullptr ? dynamic_cast<SystemOverlayHost*>(root->getChildByName(kHostName)) : nullptr;
}

SystemOverlayHost* SystemOverlayHost::shared() {
    if (SystemOverlayHost* host = existing()) {
        return host;
    }
    auto* host = new (std::nothrow) SystemOverlayHost();
    if (host == nullptr || !host->init()) {
        delete host;
        return nullptr;
    }
    host->autorelease();
    host->setName(kHostName);
    Director::getInstance()->getOverlayRoot()->addChild(host);
    return host;
}

SystemOverlayHost::~SystemOverlayHost() {
    if (_touchListener != nullptr) {
        _touchListener->release();
    }
    if (_keyListener != nullptr) {
        _keyListener->release();
    }
}

bool SystemOverlayHost::init() {
    if (!Node::init()) {
        return false;
    }
    _toasts = Node::create();
    addChild(_toasts, kToastZ);

    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->retain();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event*) {
        if (_current == nullptr) {
            return false;
        }
        _current->touchBegan(touch->getLocation());
        return true;
    };
    _touchListener->onTouchMoved = [this](Touch* touch, Event*) {
        if (_current != nullptr) {
            _current->touchMoved(touch->getLocation());
        }
    };
    _touchListener->onTouchEnded = [this](Touch* touch, Event*) {
        if (_current != nullptr) {
            _current->touchEnded(touch->getLocation());
        }
    };
    _touchListener->onTouchCancelled = [this](Touch*, Event*) {
        if (_current != nullptr) {
            _current->touchCancelled();
        }
    };

    _keyListener = EventListenerKeyboard::create();
    _keyListener->retain();
    _keyListener->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        if (_current == nullptr) {
            return;
        }
        event->stopPropagation();
        _keysTaken.insert(code);
        if (EventKeyboard::isBackKey(code)) {
            _current->cancel();
        }
    };
    // A key whose press a view took is released after the view may have gone; the page under it must
    // not take that release for a press of its own (Escape would go back twice).
    _keyListener->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
        if (_keysTaken.erase(code) > 0 || _current != nullptr) {
            event->stopPropagation();
        }
    };
    return true;
}

void SystemOverlayHost::onEnter() {
    Node::onEnter();
    scheduleUpdate();
    getEventDispatcher()->addEventListenerWithFixedPriority(_touchListener, kInputPriority);
    getEventDispatcher()->addEventListenerWithFixedPriority(_keyListener, kInputPriority);
}

void SystemOverlayHost::onExit() {
    getEventDispatcher()->removeEventListener(_touchListener);
    getEventDispatcher()->removeEventListener(_keyListener);
    Node::onExit();
}

// ---- Views ----

void SystemOverlayHost::present(OverlayView* view) {
    if (view == nullptr || view == _current || _waiting.contains(view)) {
        return;
    }
    if (_current == nullptr) {
        show(view);
        return;
    }
    _waiting.pushBack(view);
}

void SystemOverlayHost::show(OverlayView* view) {
    _current = view;
    addChild(view, kViewZ);
}

void SystemOverlayHost::dismiss(OverlayView* view) {
    if (view == nullptr) {
        return;
    }
    if (view != _current) {
        _waiting.eraseObject(view);
        return;
    }
    _current = nullptr;
    view->removeFromParent();
    if (!_waiting.empty()) {
        OverlayView* next = _waiting.front();
        next->retain();
        _waiting.erase(0);
        show(next);
        next->release();
    }
}

// ---- Toasts ----

void SystemOverlayHost::toast(std::string_view text, float seconds) {
    Node* toast = makeToast(text);
    _toasts->addChild(toast);
    toast->runAction(Sequence::create(DelayTime::create(seconds), CallFunc::create([this, toast] {
                                          toast->removeFromParent();
                                          placeToasts();
                                      }),
                                      nullptr));
    showToast(toast, false);
    placeToasts();
}

// The toasts stand in line in the order they came: each shows once every one before it shows, in the
// first place where it hides nothing the screen shows nor another toast (above, ScreenContents.h). One
// stays where it stands until something it keeps clear of comes under it, and then looks for another
// place. One that finds none waits, hidden, its seconds not running, and so does every one after it,
// until a place frees: a toast goes, or the screen changes (a popup or a view closes, a page comes).
void SystemOverlayHost::placeToasts() {
    const Rect area = ScreenContents::visibleArea();
    const float gap = area.size.height * kToastGapShare;
    const ScreenContents shown = ScreenContents::ofScreen(false);
    const std::vector<Rect> keptClear = keepClear(shown, false);
    const std::vector<Node*> line(_toasts->getChildren().begin(), _toasts->getChildren().end());
    std::vector<bool> stays;
    std::vector<Rect> plates; // of the toasts that stay, then of those placed
    for (const Node* toast : line) {
        stays.push_back(toast->isVisible() && clearOf(around(toast->getBoundingBox(), gap), keptClear));
        if (stays.back()) {
            plates.push_back(toast->getBoundingBox());
        }
    }
    bool waiting = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!waiting && !stays[i]) {
            const std::optional<Vec2> place = noticePlace(line[i]->getContentSize(), area, shown, plates);
            if (place) {
                line[i]->setPosition(*place);
                plates.push_back(line[i]->getBoundingBox());
            }
            waiting = !place;
        }
        showToast(line[i], !waiting);
    }
}

// The screen under the toasts changes (a popup comes or goes, a page comes, a round ends): they move
// when it comes to lie under them, and waiting ones look for room again.
void SystemOverlayHost::update(float) {
    if (!_toasts->getChildren().empty()) {
        placeToasts();
    }
}

std::vector<std::string> SystemOverlayHost::getToastTexts() const {
    std::vector<std::string> texts;
    for (const Node* toast : _toasts->getChildren()) {
        texts.push_back(toast->getName());
    }
    return texts;
}

std::vector<std::string> SystemOverlayHost::getShownToastTexts() const {
    std::vector<std::string> texts;
    for (const Node* toast : _toasts->getChildren()) {
        if (toast->isVisible()) {
            texts.push_back(toast->getName());
        }
    }
    return texts;
}

} // namespace kovra
