// Widget: touches and callbacks, size and position against the parent, layout parameters, cloning
// and focus.
#include "engine/widgets/Widget.h"

#include "engine/core/EventFocus.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/WidgetCreate.h"

#include <new>

namespace kovra::ui {
namespace {

// part / whole on each axis, 0 on an axis whose whole is not above 0.
Vec2 fractionOf(const Size& part, const Size& whole) {
    // For example a part of 50x30 in a whole of 200x0 gives (0.25, 0), with no division by zero.
    return Vec2(whole.width > 0.0f ? part.width / whole.width : 0.0f,
                whole.height > 0.0f ? part.height / whole.height : 0.0f);
}

// The direction an arrow key moves the focus in; false for any other key.
bool directionOfKey(EventKeyboard::KeyCode key, Widget::FocusDirection& direction) {
    // Only the four arrow keys map to a direction; any other key leaves direction unset.
    switch (key) {
    case EventKeyboard::KeyCode::KEY_LEFT_ARROW:
        direction = Widget::FocusDirection::LEFT;
        return true;
    case EventKeyboard::KeyCode::KEY_RIGHT_ARROW:
        direction = Widget::FocusDirection::RIGHT;
        return true;
    case EventKeyboard::KeyCode::KEY_UP_ARROW:
        direction = Widget::FocusDirection::UP;
        return true;
    case EventKeyboard::KeyCode::KEY_DOWN_ARROW:
        direction = Widget::FocusDirection::DOWN;
        return true;
    default:
        return false;
    }
}

} // namespace

// The focused widget and the optional navigation controller are shared by all widgets as plain
// pointers, with no retain.
Widget* Widget::s_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::s_focusNavigationController = nullptr;

// ---- life ----

Widget* Widget::create() {
    // The nothrow new yields null on allocation failure instead of throwing.
    return finishCreate(new (std::nothrow) Widget());
}

Widget::~Widget() {
    cleanupWidget();
}

void Widget::cleanupWidget() {
    // Disabling touch removes and releases the listener, whose lambdas capture this.
    setTouchEnabled(false);
    // The controller's widget pointer is cleared so a later arrow key does not start from a
    // destroyed widget.
    if (s_focusNavigationController != nullptr &&
        s_focusNavigationController->getFirstFocusedWidget() == this) {
        s_focusNavigationController->setFirstFocusedWidget(nullptr);
    }
    // When the focused widget dies the controller goes with it, so arrow navigation stays off
    // until enableDpadNavigation(true) is called again.
    if (s_focusedWidget == this) {
        delete s_focusNavigationController;
        s_focusNavigationController = nullptr;
        s_focusedWidget = nullptr;
    }
}

bool Widget::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    initRenderer();
    // setBright(true) also sets the NORMAL highlight style and calls onPressStateChangedToNormal.
    setBright(true);
    // The default focus handler clears the losing widget's flag and focuses the gaining one.
    onFocusChanged = [this](Widget* lost, Widget* gained) {
        onFocusChange(lost, gained);
    };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // While size is ignored, setContentSize keeps the renderer size, which for a plain Widget is
    // its own content size.
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const {
    return "Widget";
}

void Widget::onEnter() {
    // On entering, size and position are refitted to the parent widget's content size, or to a
    // plain parent node's; with no parent nothing is refitted.
    if (const Size* size = parentContentSize()) {
        updateSizeAndPosition(*size);
    }
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    // No scheduled update keeps running on a widget that left the scene.
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible() && isVisitableByVisitingCamera()) {
        return;
    }
    // Renderers are adapted before the base visit draws the node and its children.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// ---- state ----

void Widget::setEnabled(bool enabled) {
    _enabled = enabled;
}

void Widget::setBright(bool bright) {
    _bright = bright;
    if (bright) {
        _highlightStyle = HighlightStyle::NORMAL;
        onPressStateChangedToNormal();
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setHighlighted(bool highlighted) {
    // An unchanged flag returns early, so the press-state hooks are not called twice.
    if (highlighted == _highlighted) {
        return;
    }
    _highlighted = highlighted;
    // While not bright the flag is still recorded, but the look stays disabled whatever the touch
    // does.
    if (!_bright) {
        onPressStateChangedToDisabled();
        return;
    }
    const HighlightStyle style = highlighted ? HighlightStyle::HIGHLIGHTED : HighlightStyle::NORMAL;
    // The hooks run only when the style actually changes.
    if (style == _highlightStyle) {
        return;
    }
    _highlightStyle = style;
    if (highlighted) {
        onPressStateChangedToPressed();
    } else {
        onPressStateChangedToNormal();
    }
}

// ---- touch ----

void Widget::setTouchEnabled(bool enabled) {
    // A repeated call with the same value neither adds a second listener nor releases a missing
    // one.
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (enabled) {
        // The listener is retained here and released in the branch below; swallowing keeps a touch
        // this widget claims from reaching listeners further down.
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) {
            return onTouchBegan(touch, event);
        };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) {
            onTouchMoved(touch, event);
        };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) {
            onTouchEnded(touch, event);
        };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) {
            onTouchCancelled(touch, event);
        };
        // Scene-graph priority ties the listener to this node's place in the scene.
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        getEventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    // The point is tested in node space against (0, 0) to the content size, so with content 100x40
    // a local point (-1, 5) misses.
    const Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(Vec2::ZERO, getContentSize()).containsPoint(local);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    // The nearest clipping Layout checks the point and then, recursively, its own clipping
    // ancestors; with no clipping ancestor every point passes.
    for (const Widget* parent = getWidgetParent(); parent != nullptr; parent = parent->getWidgetParent()) {
        const auto* layout = dynamic_cast<const Layout*>(parent);
        if (layout != nullptr && layout->isClippingEnabled()) {
            return layout->hitTest(worldPoint) && layout->isClippingParentContainsPoint(worldPoint);
        }
    }
    return true;
}

bool Widget::isTouchConsidered() const {
    // A touch counts only when this widget is visible and enabled, every widget ancestor is
    // enabled, and every ancestor node is visible.
    if (!isVisible() || !_enabled) {
        return false;
    }
    for (const Widget* ancestor = getAncensterWidget(this); ancestor != nullptr;
         ancestor = getAncensterWidget(ancestor)) {
        if (!ancestor->isEnabled()) {
            return false;
        }
    }
    for (const Node* node = getParent(); node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    // _hit is reset first, so a touch that is not considered leaves it false.
    _hit = false;
    if (isTouchConsidered()) {
        _touchBeganPosition = touch->getLocation();
        _hit = hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition);
    }
    // A false return tells the listener that this widget did not take the touch.
    if (!_hit) {
        return false;
    }
    // On a hit the highlight comes first, then the parents' intercept, then the user callbacks.
    setHighlighted(true);
    propagateTouchEvent(TouchEventType::BEGAN, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    _touchMovePosition = touch->getLocation();
    // The highlight follows whether the finger is over the widget, tested without the clipping
    // check.
    setHighlighted(hitTest(_touchMovePosition));
    propagateTouchEvent(TouchEventType::MOVED, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    _touchEndPosition = touch->getLocation();
    propagateTouchEvent(TouchEventType::ENDED, touch);
    // The highlight is read before it is cleared: a finger lifted over the widget ends with ENDED,
    // one lifted outside with CANCELLED.
    const bool releasedInside = _highlighted;
    setHighlighted(false);
    if (releasedInside) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch*, Event*) {
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    Widget* parent = getWidgetParent();
    // Parents hear the event only when propagation is on; interceptTouchEvent passes it up to
    // every widget ancestor.
    if (_propagateTouchEvents && parent != nullptr) {
        parent->interceptTouchEvent(type, this, touch);
    }
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(type, sender, touch);
    }
}

// ---- callbacks ----

void Widget::addTouchEventListener(Ref* target, TouchEventSelector selector) {
    // Target and selector are stored as given, with no retain of the target here.
    _touchEventTarget = target;
    _touchEventSelector = selector;
}

void Widget::deliver(TouchEventType type) {
    // The widget is retained around the callbacks so one that removes it does not free it
    // mid-delivery; the click callback runs only for ENDED, after the other two.
    retain();
    if (_touchEventCallback) {
        _touchEventCallback(this, type);
    }
    if (_touchEventTarget != nullptr && _touchEventSelector != nullptr) {
        (_touchEventTarget->*_touchEventSelector)(this, type);
    }
    if (type == TouchEventType::ENDED && _clickCallback) {
        _clickCallback(this);
    }
    release();
}

void Widget::pushDownEvent() {
    deliver(TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    deliver(TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    deliver(TouchEventType::ENDED);
}

void Widget::cancelUpEvent() {
    deliver(TouchEventType::CANCELLED);
}

// ---- tree ----

Widget* Widget::getWidgetParent() const {
    // Null when there is no parent or the parent is not a Widget.
    return dynamic_cast<Widget*>(const_cast<Node*>(getParent()));
}

Widget* Widget::getAncensterWidget(const Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    // The search starts at the node's parent, so node itself is never returned, and any non-widget
    // nodes in between are skipped.
    for (const Node* parent = node->getParent(); parent != nullptr; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(const_cast<Node*>(parent))) {
            return widget;
        }
    }
    return nullptr;
}

const Size* Widget::parentContentSize() const {
    if (const Widget* parent = getWidgetParent()) {
        // The pointer refers to the parent's stored size and is null only when there is no parent
        // at all.
        return &parent->getContentSize();
    }
    return getParent() != nullptr ? &getParent()->getContentSize() : nullptr;
}

// ---- size and position ----

void Widget::setContentSize(const Size& size) {
    ProtectedNode::setContentSize(size);
    // _customSize always records the requested size, even while _ignoreSize replaces the node's
    // size with the renderer's.
    _customSize = size;
    if (_ignoreSize) {
        ProtectedNode::setContentSize(getVirtualRendererSize());
    }
    if (isRunning()) {
        if (const Size* parent = parentContentSize()) {
            // While running, the percent is derived from the request: 50x20 in a parent of 200x100
            // gives (0.25, 0.2).
            _sizePercent = fractionOf(_customSize, *parent);
        }
    }
    // onSizeChanged refits every widget child, which recurses down the tree through
    // setContentSize.
    onSizeChanged();
}

void Widget::setSize(const Size& size) {
    setContentSize(size);
}

void Widget::setSizePercent(const Vec2& percent) {
    _sizePercent = percent;
    Size size = _customSize;
    if (isRunning()) {
        if (const Size* parent = parentContentSize()) {
            // For example (0.5, 0.25) of a 400x200 parent gives 200x50; outside the scene the size
            // stays _customSize.
            size = Size(parent->width * percent.x, parent->height * percent.y);
        }
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // Assigned after setContentSize, which would otherwise leave the renderer size in _customSize
    // while size is ignored.
    _customSize = size;
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    // In ABSOLUTE mode the stored size drives the percent; in the other mode the percent drives
    // the size.
    if (_sizeMode == SizeMode::ABSOLUTE) {
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = fractionOf(_customSize, parentSize);
    } else {
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        _customSize = size;
    }
    Vec2 position = getPosition();
    if (_positionMode == PositionMode::ABSOLUTE) {
        // A parent with no width or height gives a zero percent instead of dividing by zero.
        const bool degenerate = parentSize.width <= 0.0f || parentSize.height <= 0.0f;
        _positionPercent =
            degenerate ? Vec2::ZERO : Vec2(position.x / parentSize.width, position.y / parentSize.height);
    } else {
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
    }
    setPosition(position);
}

void Widget::setPosition(const Vec2& position) {
    if (isRunning()) {
        if (const Widget* parent = getWidgetParent()) {
            const Size& size = parent->getContentSize();
            const bool degenerate = size.width <= 0.0f || size.height <= 0.0f;
            // While running under a widget parent the percent follows the new position: (50, 30)
            // in a 200x100 parent gives (0.25, 0.3).
            _positionPercent =
                degenerate ? Vec2::ZERO : Vec2(position.x / size.width, position.y / size.height);
        }
    }
    ProtectedNode::setPosition(position);
}

Size Widget::getLayoutSize() const {
    return getContentSize();
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    if (ignore == _ignoreSize) {
        return;
    }
    _ignoreSize = ignore;
    // Turning ignore off restores the last requested custom size.
    setContentSize(ignore ? getVirtualRendererSize() : _customSize);
}

Node* Widget::getVirtualRenderer() {
    return this;
}

Size Widget::getVirtualRendererSize() const {
    return getContentSize();
}

void Widget::onSizeChanged() {
    const Size size = getContentSize();
    forEachWidgetChild(this, [&size](Widget* child) { child->updateSizeAndPosition(size); });
}

float Widget::getLeftBoundary() const {
    // For example position x 100, anchor x 0.5 and width 40 give a left edge of 80 and a right
    // edge of 120.
    return getPosition().x - getAnchorPoint().x * getContentSize().width;
}

float Widget::getBottomBoundary() const {
    return getPosition().y - getAnchorPoint().y * getContentSize().height;
}

float Widget::getRightBoundary() const {
    return getLeftBoundary() + getContentSize().width;
}

float Widget::getTopBoundary() const {
    return getBottomBoundary() + getContentSize().height;
}

// ---- layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    // A null parameter is ignored; each is stored under its layout type, and the last one set
    // becomes the one the no-argument getter returns.
    if (parameter == nullptr) {
        return;
    }
    _layoutParameters.insert(static_cast<int>(parameter->getLayoutType()), parameter);
    _layoutParameterKind = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
    return getLayoutParameter(_layoutParameterKind);
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameterKind kind) const {
    return _layoutParameters.at(static_cast<int>(kind));
}

// ---- flips ----

void Widget::setFlippedX(bool flipped) {
    _flippedX = flipped;
    updateFlippedX();
}

void Widget::setFlippedY(bool flipped) {
    _flippedY = flipped;
    updateFlippedY();
}

// ---- cloning ----

Widget* Widget::createCloneInstance() {
    return Widget::create();
}

Widget* Widget::clone() {
    // createCloneInstance is virtual, so a subclass makes a copy of its own type before properties
    // and then children are copied.
    Widget* copy = createCloneInstance();
    if (copy != nullptr) {
        copy->copyProperties(this);
        copy->copyClonedWidgetChildren(this);
    }
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    forEachWidgetChild(model, [this](Widget* child) {
        // Children are cloned recursively, and a child whose clone is null is skipped.
        if (Widget* copy = child->clone()) {
            addChild(copy);
        }
    });
}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    // The ignore flag is set directly before setContentSize so that call uses the model's mode;
    // the custom size is then overwritten, since setContentSize stored the model's node size.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->getContentSize());
    _customSize = model->_customSize;
    _sizeMode = model->_sizeMode;
    _sizePercent = model->_sizePercent;
    _positionMode = model->_positionMode;
    _positionPercent = model->_positionPercent;
    // Position is set after the modes and percents so setPosition recomputes the percent against
    // this copy's parent.
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    // Callbacks and target are shared with the model, not duplicated.
    _touchEventCallback = model->_touchEventCallback;
    _touchEventTarget = model->_touchEventTarget;
    _touchEventSelector = model->_touchEventSelector;
    _clickCallback = model->_clickCallback;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;
    // Subclass properties come last, then each layout parameter is cloned so the copy owns its
    // own.
    copySpecialProperties(model);
    for (const auto& [kind, parameter] : model->_layoutParameters) {
        setLayoutParameter(parameter->clone());
    }
}

// ---- focus ----

void Widget::setFocused(bool focused) {
    // Unfocusing clears only this flag and leaves s_focusedWidget pointing here.
    _focused = focused;
    if (focused) {
        s_focusedWidget = this;
        if (s_focusNavigationController != nullptr) {
            s_focusNavigationController->setFirstFocusedWidget(this);
        }
    }
}

void Widget::requestFocus() {
    // Focus is moved from the current holder only when it is another widget.
    if (this != s_focusedWidget) {
        dispatchFocusEvent(s_focusedWidget, this);
    }
}

Widget* Widget::getCurrentFocusedWidget() {
    return s_focusedWidget;
}

void Widget::enableDpadNavigation(bool enable) {
    // Enabling twice keeps the existing controller; disabling deletes it even if it was never
    // made.
    if (enable && s_focusNavigationController == nullptr) {
        s_focusNavigationController = new FocusNavigationController();
        s_focusNavigationController->setFirstFocusedWidget(s_focusedWidget);
    } else if (!enable) {
        delete s_focusNavigationController;
        s_focusNavigationController = nullptr;
    }
}

Widget::FocusNavigationController* Widget::getFocusNavigationController() {
    return s_focusNavigationController;
}

void Widget::onFocusChange(Widget* lost, Widget* gained) {
    if (lost != nullptr) {
        lost->_focused = false;
    }
    if (gained != nullptr) {
        gained->setFocused(true);
    }
}

void Widget::dispatchFocusEvent(Widget* lost, Widget* gained) {
    // A losing widget that is not focused is replaced by the widget actually holding focus.
    if (lost != nullptr && !lost->isFocused()) {
        lost = s_focusedWidget;
    }
    if (gained == lost) {
        return;
    }
    // The gaining widget's handler runs first, then the losing one's, and then an EventFocus goes
    // to every listener.
    if (gained != nullptr && gained->onFocusChanged) {
        gained->onFocusChanged(lost, gained);
    }
    if (lost != nullptr && lost->onFocusChanged) {
        lost->onFocusChanged(lost, gained);
    }
    EventFocus event(lost, gained);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

// The hook is asked once: a hook whose answer changes between calls still gets its first answer.
Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (onNextFocusedWidget) {
        // A null answer from the hook falls through to the layout search below.
        if (Widget* chosen = onNextFocusedWidget(direction)) {
            dispatchFocusEvent(this, chosen);
            return chosen;
        }
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    // An unfocused widget that is not moving within a Layout keeps current.
    if (!isFocused() && currentLayout == nullptr) {
        return current;
    }
    // A Layout parent decides the next widget before current's own Layout is asked.
    if (auto* parent = dynamic_cast<Layout*>(getParent())) {
        return parent->findNextFocusedWidget(direction, current);
    }
    return currentLayout != nullptr ? currentLayout->findNextFocusedWidget(direction, current) : current;
}

// ---- focus navigation controller ----

Widget::FocusNavigationController::FocusNavigationController() {
    _keyboardListener = EventListenerKeyboard::create();
    _keyboardListener->retain();
    _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event*) {
        onKeyPressed(key);
    };
    // The keyboard listener is retained and added at fixed priority 1; removeKeyboardEventListener
    // undoes both.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_keyboardListener, 1);
}

Widget::FocusNavigationController::~FocusNavigationController() {
    removeKeyboardEventListener();
}

void Widget::FocusNavigationController::removeKeyboardEventListener() {
    if (_keyboardListener == nullptr) {
        return;
    }
    Director::getInstance()->getEventDispatcher()->removeEventListener(_keyboardListener);
    _keyboardListener->release();
    _keyboardListener = nullptr;
}

void Widget::FocusNavigationController::onKeyPressed(EventKeyboard::KeyCode key) {
    FocusDirection direction;
    // With no widget to start from or a key other than an arrow, nothing moves.
    if (_firstFocusedWidget == nullptr || !directionOfKey(key, direction)) {
        return;
    }
    Widget* next = _firstFocusedWidget->findNextFocusedWidget(direction, _firstFocusedWidget);
    // The move may have destroyed the focused widget, and this controller with it.
    if (s_focusNavigationController == this) {
        _firstFocusedWidget = next;
    }
}

} // namespace kovra::ui
