// Widget: the base of the widget toolkit, with touch handling, relative size and position, layout
// parameters, cloning and keyboard focus.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/core/Map.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/scene/ProtectedNode.h"

#include <functional>
#include <string>

namespace kovra {

class Event;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

class LayoutParameter;

// What a layout manager reads from its elements.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    // The parameter of the current kind, or null.
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

// The kinds of layout parameter; a widget keeps at most one of each.
enum class LayoutParameterKind : int32_t { NONE = 0, LINEAR = 1, RELATIVE = 2 };

// A protected node that takes touches through a swallowing one-by-one listener of its own (while
// touch is enabled), hit-tests them against its content rectangle (edges included) and every
// enclosing clipping layout, shows a press highlight that follows the finger, offers each phase to
// the enclosing widgets, and calls back the touch-event, legacy target and click callbacks. Its size
// and position can be kept as a fraction of the parent's content size. One widget in the process
// holds the keyboard focus; directional navigation asks the enclosing layouts for the next one.
//
// Concrete widgets fill the empty hooks (renderer set-up, press looks, flips, renderer adaptation)
// and report their inner renderer through getVirtualRenderer; Widget itself draws nothing. Main
// thread only.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection : int32_t { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class TouchEventType : int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };
    // Where a background image comes from: a local image file or a sprite-frame name.
    enum class TextureResType : int32_t { LOCAL = 0, SPRITE_FRAME = 1 };
    enum class HighlightStyle : int32_t { NONE = -1, NORMAL = 0, HIGHLIGHTED = 1 };
    enum class SizeMode : int32_t { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionMode : int32_t { ABSOLUTE = 0, PERCENT = 1 };

    using TouchEventCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;
    using TouchEventSelector = void (Ref::*)(Ref* sender, TouchEventType type);
    using FocusChangedHook = std::function<void(Widget* lost, Widget* gained)>;
    using NextFocusHook = std::function<Widget*(FocusDirection direction)>;

    // Moves the process-wide focus with the arrow keys while it exists. None exists until
    // Widget::enableDpadNavigation(true); destroying the focused widget ends it.
    class FocusNavigationController {
    public:
        FocusNavigationController();
        ~FocusNavigationController();
        FocusNavigationController(const FocusNavigationController&) = delete;
        FocusNavigationController& operator=(const FocusNavigationController&) = delete;

        void removeKeyboardEventListener();
        void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }
        Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }

    private:
        void onKeyPressed(EventKeyboard::KeyCode keyCode);

        EventListenerKeyboard* _keyboardListener = nullptr; // registered with the director's dispatcher
        Widget* _firstFocusedWidget = nullptr;              // not retained
    };

    // An autoreleased widget, or null.
    static Widget* create();

    ~Widget() override;
    bool init() override;
    std::string getDescription() const override;

    // ---- state ----
    // A disabled widget, or one below a disabled widget, claims no touch.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Not bright selects the disabled look.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    HighlightStyle getHighlightStyle() const { return _highlightStyle; }

    // ---- touch ----
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Whether every phase is also offered to the enclosing widgets.
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    // A world point inside the content rectangle, edges included.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // True when every enclosing clipping layout contains the world point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Offered a child's touch phase; Widget hands it on to its own widget parent.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // ---- callbacks (each call holds the widget, which the callback may remove) ----
    void addTouchEventListener(const TouchEventCallback& callback) { _touchEventCallback = callback; }
    // The target is not retained.
    void addTouchEventListener(Ref* target, TouchEventSelector selector);
    void addClickEventListener(const ClickCallback& callback) { _clickCallback = callback; }

    // ---- tree ----
    // The node parent when it is a widget, else null.
    Widget* getWidgetParent() const;
    // The nearest ancestor of the node that is a widget; null for null or none.
    static Widget* getAncensterWidget(const Node* node);

    // ---- size and position ----
    void setContentSize(const Size& size) override;
    virtual void setSize(const Size& size);
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setSizeType(SizeMode mode) { _sizeMode = mode; }
    SizeMode getSizeType() const { return _sizeMode; }
    const Size& getCustomSize() const { return _customSize; }
    void setPosition(const Vec2& position) override;
    using Node::setPosition;
    void setPositionPercent(const Vec2& percent) { _positionPercent = percent; }
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionType(PositionMode mode) { _positionMode = mode; }
    PositionMode getPositionType() const { return _positionMode; }
    // Recomputes the size and the position against a parent of that size.
    void updateSizeAndPosition(const Size& parentSize);
    virtual Size getLayoutSize() const;
    // True: the content size follows the virtual renderer instead of the custom size.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    virtual Node* getVirtualRenderer();
    virtual Size getVirtualRendererSize() const;
    // Position minus anchor times content size; scale and rotation are not counted.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    // ---- layout parameters ----
    // Kept under its kind (replacing one of the same kind), which becomes the current kind; null is
    // ignored.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;
    // The parameter of that kind, whether current or not; null when none.
    LayoutParameter* getLayoutParameter(LayoutParameterKind kind) const;

    // ---- flips ----
    virtual void setFlippedX(bool flipped);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flipped);
    virtual bool isFlippedY() const { return _flippedY; }

    // ---- cloning ----
    // A new widget of this class with this widget's properties and widget children.
    Widget* clone();
    void copyProperties(Widget* model);

    // ---- focus ----
    bool isFocused() const { return _focused; }
    // Setting the focus makes this the focused widget without any event.
    void setFocused(bool focused);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    // Moves the focus here through dispatchFocusEvent.
    void requestFocus();
    static Widget* getCurrentFocusedWidget();
    // Creates or deletes the focus navigation controller.
    static void enableDpadNavigation(bool enable);
    static FocusNavigationController* getFocusNavigationController();
    // Calls both widgets' focus-changed hooks and dispatches an EventFocus.
    void dispatchFocusEvent(Widget* lost, Widget* gained);
    // The widget that the focus moves to from current in that direction.
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // The default focus-changed hook.
    void onFocusChange(Widget* lost, Widget* gained);
    FocusChangedHook onFocusChanged;
    // Lets the application choose the next focused widget; null falls back to the layouts.
    NextFocusHook onNextFocusedWidget;

    // ---- node operations ----
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Widget() = default;

    // Hooks of concrete widgets: empty here.
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void updateFlippedX() {}
    virtual void updateFlippedY() {}
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget*) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    // The callback deliveries of each phase.
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();

private:
    // The widget parent's content size, else the node parent's; null without a parent.
    const Size* parentContentSize() const;
    bool isTouchConsidered() const;
    void propagateTouchEvent(TouchEventType type, Touch* touch);
    void deliver(TouchEventType type);
    void cleanupWidget();

    static Widget* s_focusedWidget;
    static FocusNavigationController* s_focusNavigationController;

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlighted = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    bool _hit = false; // the current touch began inside
    bool _flippedX = false;
    bool _flippedY = false;
    bool _focused = false;
    bool _focusEnabled = true;
    HighlightStyle _highlightStyle = HighlightStyle::NONE;
    SizeMode _sizeMode = SizeMode::ABSOLUTE;
    PositionMode _positionMode = PositionMode::ABSOLUTE;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    EventListenerTouchOneByOne* _touchListener = nullptr; // retained while touch is enabled
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    Map<int, LayoutParameter*> _layoutParameters; // by kind
    LayoutParameterKind _layoutParameterKind = LayoutParameterKind::NONE;
    Ref* _touchEventTarget = nullptr; // not retained
    TouchEventSelector _touchEventSelector = nullptr;
    TouchEventCallback _touchEventCallback;
    ClickCallback _clickCallback;
};

} // namespace ui
} // namespace kovra
