// Layers: window-sized nodes with their own switchable input listeners, and the colour and
// gradient layers that fill themselves with colour.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/BlendProtocol.h"
#include "engine/scene/Node.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

class Acceleration;
class Event;
class EventListener;
class KvSet;
class Touch;

// How a layer's own touch listener takes touches.
enum class TouchDispatchMode : int {
    ALL_AT_ONCE = 0,
    ONE_BY_ONE = 1,
};

// A node of the window's size whose position places its bottom-left corner. Each input switch
// installs a listener of the layer's own, tied to the layer in drawing order (paused and resumed
// with it) and bound to the virtual handlers below; switching off or destroying the layer removes
// the listener from the dispatcher. Main thread only.
class Layer : public Node {
public:
    // An autoreleased layer of the window's size, or null.
    static Layer* create();

    ~Layer() override;
    bool init() override;
    std::string getDescription() const override;

    // ---- touches ----
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Each rebuilds an installed listener.
    virtual void setTouchMode(TouchDispatchMode mode);
    virtual TouchDispatchMode getTouchMode() const;
    // Whether the one-by-one listener keeps the touches it claims from the listeners after it.
    virtual void setSwallowsTouches(bool swallows);
    virtual bool isSwallowsTouches() const;
    // Claims every touch offered.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // ---- accelerometer (the device may have none: the listener then never hears) ----
    virtual bool isAccelerometerEnabled() const;
    virtual void setAccelerometerEnabled(bool enabled);
    // Reaches the device only while the accelerometer is on and the layer is running.
    virtual void setAccelerometerInterval(double interval);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    // ---- keyboard ----
    virtual bool isKeyboardEnabled() const;
    virtual void setKeyboardEnabled(bool enabled);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    // The keyboard switch under its older name.
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);

    // ---- older handlers, kept for subclasses; no listener calls them ----
    // Claims nothing.
    virtual bool kvTouchBegan(Touch* touch, Event* event);
    virtual void kvTouchMoved(Touch* touch, Event* event);
    virtual void kvTouchEnded(Touch* touch, Event* event);
    virtual void kvTouchCancelled(Touch* touch, Event* event);
    // The set type of the engine's older API, opaque here.
    virtual void kvTouchesBegan(KvSet* touches, Event* event);
    virtual void kvTouchesMoved(KvSet* touches, Event* event);
    virtual void kvTouchesEnded(KvSet* touches, Event* event);
    virtual void kvTouchesCancelled(KvSet* touches, Event* event);
    virtual void didAccelerate(Acceleration* acceleration);
    virtual void registerWithTouchDispatcher();
    virtual void keyPressed(int keyCode);
    virtual void keyReleased(int keyCode);
    virtual void keyBackClicked();
    virtual void keyMenuClicked();

protected:
    Layer();

private:
    EventListener* createTouchListener();
    // Keeps the listener (retained) and registers it with scene-graph priority for this layer.
    void installListener(EventListener*& slot, EventListener* listener);
    // Takes the listener out of the dispatcher and lets go of it.
    void removeListener(EventListener*& slot);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    // Retained, so that removing one stays safe whoever else removed it from the dispatcher.
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    TouchDispatchMode _touchMode = TouchDispatchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

// A layer filled with one colour: four corners drawn as a triangle strip by one custom command.
// The corners are transformed on the CPU while the layer is visited, so the program needs no
// model-view matrix.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    // Of the window's size.
    static LayerColor* create(const Color4B& color);

    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);
    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The corners in node space and their colours: bottom left, bottom right, top left, top right.
    const std::array<Vec2, 4>& getSquareVertices() const { return _squareVertices; }
    const std::array<Color4F, 4>& getSquareColors() const { return _squareColors; }

protected:
    LayerColor();

    // Every corner takes the displayed colour and opacity.
    void updateColor() override;
    // Runs inside the render pass, from the custom command.
    void onDraw(const Mat4& transform, uint32_t flags);

    std::array<Color4F, 4> _squareColors{};

private:
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::array<Vec2, 4> _squareVertices{};
    std::array<Vec3, 4> _transformedVertices{}; // the corners under the model-view, for this frame
    CustomCommand _customCommand;
    // What the command draws with, kept here so that binding the command allocates nothing.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    Renderer* _drawRenderer = nullptr;
};

// A colour layer whose corners run from the start colour (the node's colour) to the end colour
// along a direction vector.
class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black.
    static LayerGradient* create();
    // Downwards, from start at the top to end at the bottom.
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& along);

    bool init() override;
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& along);
    std::string getDescription() const override;

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return getColor(); }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    // A zero vector leaves the layer in its node colour.
    void setVector(const Vec2& along);
    const Vec2& getVector() const { return _alongVector; }
    // On: the gradient is stretched so that the corners reach the pure start and end colours.
    void setCompressedInterpolation(bool compress);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient() = default;

    void updateColor() override;

private:
    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255; // times the displayed opacity
    uint8_t _endOpacity = 255;
    Vec2 _alongVector{0.0f, -1.0f};
    bool _compressedInterpolation = true;
};

} // namespace kovra
