// Layers: input switches and their listeners, the colour layer's drawing, the gradient's corners.
#include "engine/scene/Layer.h"

#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"

#include <cmath>
#include <new>

namespace kovra {
namespace {

// The corners are handed to GL as tightly packed floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float));
// Stride 0 in onDraw relies on this packing for both the position and the colour arrays.
static_assert(sizeof(Color4F) == 4 * sizeof(float));

// √2 bounds |x| + |y| for a unit vector, so each corner weight in updateColor stays within 0 to 1.
constexpr float kSqrt2f = 1.4142135f;
constexpr float kTwoSqrt2f = 2.828427f;

// Initialises a freshly allocated object and autoreleases it; null when allocation or init failed.
template <class T, class Init> T* finishCreate(T* object, Init&& init) {
    // Nothing else holds the object yet, so a failed init deletes it; it is autoreleased only
    // after init succeeds.
    if (object == nullptr) {
        return nullptr;
    }
    if (!init(object)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

Color4F colorOf(const Color3B& color, float alpha) {
    // 255 maps to 1.0 and 128 to about 0.502.
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, alpha);
}

// end + (start - end) × weight, channel by channel.
Color4F mix(const Color4F& end, const Color4F& start, float weight) {
    // A weight of 1 gives start, 0 gives end and 0.5 their average.
    return Color4F(end.r + (start.r - end.r) * weight, end.g + (start.g - end.g) * weight,
                   end.b + (start.b - end.b) * weight, end.a + (start.a - end.a) * weight);
}

} // namespace

// ---- Layer ----

Layer* Layer::create() {
    return finishCreate(new (std::nothrow) Layer(), [](Layer* layer) { return layer->init(); });
}

Layer::Layer() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
}

// The listeners' callbacks point at this layer: none may outlive it.
Layer::~Layer() {
    // removeListener ignores empty slots, so a layer that never enabled input leaves the
    // dispatcher untouched.
    removeListener(_touchListener);
    removeListener(_keyboardListener);
    removeListener(_accelerationListener);
}

bool Layer::init() {
    // By default the layer fills the window.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    return "<Layer | Tag = " + std::to_string(getTag()) + ">";
}

void Layer::installListener(EventListener*& slot, EventListener* listener) {
    // The layer keeps its own reference to the listener and registers it with scene-graph priority
    // for this node; callers check or clear the slot first.
    listener->retain();
    slot = listener;
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

void Layer::removeListener(EventListener*& slot) {
    // Nulling the slot makes a repeated call do nothing; the dispatcher lets go before the layer
    // drops its reference.
    if (slot == nullptr) {
        return;
    }
    getEventDispatcher()->removeEventListener(slot);
    slot->release();
    slot = nullptr;
}

// ---- touches ----

void Layer::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    // Disabling drops the listener at once; enabling builds one from the current mode and swallow
    // setting.
    if (!enabled) {
        removeListener(_touchListener);
        return;
    }
    if (_touchListener == nullptr) {
        installListener(_touchListener, createTouchListener());
    }
}

EventListener* Layer::createTouchListener() {
    // Every handler captures this, which is why the destructor removes the listeners. The swallow
    // flag is copied in only in ONE_BY_ONE mode, when the listener is built.
    if (_touchMode == TouchDispatchMode::ONE_BY_ONE) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* touch, Event* event) {
            return onTouchBegan(touch, event);
        };
        listener->onTouchMoved = [this](Touch* touch, Event* event) {
            onTouchMoved(touch, event);
        };
        listener->onTouchEnded = [this](Touch* touch, Event* event) {
            onTouchEnded(touch, event);
        };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) {
            onTouchCancelled(touch, event);
        };
        return listener;
    }
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesBegan(touches, event);
    };
    listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesMoved(touches, event);
    };
    listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesEnded(touches, event);
    };
    listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesCancelled(touches, event);
    };
    return listener;
}

void Layer::setTouchMode(TouchDispatchMode mode) {
    if (mode == _touchMode) {
        return;
    }
    _touchMode = mode;
    // A listener serves one mode, so an enabled layer rebuilds it by switching off and on; a
    // disabled layer picks up the mode at its next enable.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

TouchDispatchMode Layer::getTouchMode() const {
    return _touchMode;
}

void Layer::setSwallowsTouches(bool swallows) {
    if (swallows == _swallowsTouches) {
        return;
    }
    _swallowsTouches = swallows;
    // Rebuilt like the mode, since the swallow flag is copied into the listener when it is made.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool Layer::isSwallowsTouches() const {
    return _swallowsTouches;
}

bool Layer::onTouchBegan(Touch*, Event*) {
    // Accepts every one-by-one touch unless overridden.
    return true;
}

void Layer::onTouchMoved(Touch*, Event*) {}

void Layer::onTouchEnded(Touch*, Event*) {}

void Layer::onTouchCancelled(Touch*, Event*) {}

void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}

void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}

void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}

void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

// ---- accelerometer ----

bool Layer::isAccelerometerEnabled() const {
    return _accelerometerEnabled;
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // The device sensor follows the flag; the old listener is removed first, so at most one is
    // installed.
    Device::setAccelerometerEnabled(enabled);
    removeListener(_accelerationListener);
    if (enabled) {
        installListener(_accelerationListener,
                        EventListenerAcceleration::create([this](Acceleration* acceleration, Event* event) {
                            onAcceleration(acceleration, event);
                        }));
    }
}

void Layer::setAccelerometerInterval(double interval) {
    // Passed on only while enabled and running; otherwise the interval is dropped, not stored.
    if (_accelerometerEnabled && isRunning()) {
        Device::setAccelerometerInterval(static_cast<float>(interval));
    }
}

void Layer::onAcceleration(Acceleration*, Event*) {}

// ---- keyboard ----

bool Layer::isKeyboardEnabled() const {
    return _keyboardEnabled;
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == _keyboardEnabled) {
        return;
    }
    _keyboardEnabled = enabled;
    // The old keyboard listener goes before a new one is built, so toggling never stacks two.
    removeListener(_keyboardListener);
    if (!enabled) {
        return;
    }
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) {
        onKeyPressed(key, event);
    };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) {
        onKeyReleased(key, event);
    };
    installListener(_keyboardListener, listener);
}

void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}

bool Layer::isKeypadEnabled() const {
    // The keypad calls share the keyboard's flag and listener.
    return _keyboardEnabled;
}

void Layer::setKeypadEnabled(bool enabled) {
    setKeyboardEnabled(enabled);
}

// ---- older handlers ----

bool Layer::kvTouchBegan(Touch*, Event*) {
    // None of these handlers is hooked to the listeners built in this file, which call the on…
    // handlers.
    return false;
}

void Layer::kvTouchMoved(Touch*, Event*) {}

void Layer::kvTouchEnded(Touch*, Event*) {}

void Layer::kvTouchCancelled(Touch*, Event*) {}

void Layer::kvTouchesBegan(KvSet*, Event*) {}

void Layer::kvTouchesMoved(KvSet*, Event*) {}

void Layer::kvTouchesEnded(KvSet*, Event*) {}

void Layer::kvTouchesCancelled(KvSet*, Event*) {}

void Layer::didAccelerate(Acceleration*) {}

void Layer::registerWithTouchDispatcher() {}

void Layer::keyPressed(int) {}

void Layer::keyReleased(int) {}

void Layer::keyBackClicked() {}

void Layer::keyMenuClicked() {}

// ---- LayerColor ----

LayerColor* LayerColor::create() {
    return finishCreate(new (std::nothrow) LayerColor(), [](LayerColor* layer) { return layer->init(); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return finishCreate(new (std::nothrow) LayerColor(),
                        [&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

LayerColor* LayerColor::create(const Color4B& color) {
    return finishCreate(new (std::nothrow) LayerColor(),
                        [&](LayerColor* layer) { return layer->initWithColor(color); });
}

LayerColor::LayerColor() {
    // The command reads the transform, flags and renderer that draw stored for it.
    _customCommand.func = [this] {
        onDraw(_drawTransform, _drawFlags);
    };
}

bool LayerColor::init() {
    const Size& size = Director::getInstance()->getWinSize();
    // Transparent black over the whole window.
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Layer::init sets the window size; the corners are zeroed and the given size comes last,
    // filling in the quad.
    Layer::init();
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setColor(Color3B(color));
    setOpacity(color.a);
    _squareVertices.fill(Vec2::ZERO);
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const {
    return "<LayerColor | Tag = " + std::to_string(getTag()) + ">";
}

void LayerColor::setContentSize(const Size& size) {
    // Corner 0 stays at the origin: 100 × 50 gives (0,0), (100,0), (0,50), (100,50), the order the
    // triangle strip in onDraw draws.
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    // One colour for all corners, with the displayed opacity over 255 as alpha and the colour not
    // premultiplied, matching the blend function init chose.
    _squareColors.fill(colorOf(getDisplayedColor(), getDisplayedOpacity() / 255.0f));
}

// Without a program (the program cache logged why) there is nothing to draw with.
void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (getGLProgram() == nullptr) {
        return;
    }
    _customCommand.init(getGlobalZOrder());
    _drawTransform = transform;
    _drawFlags = flags;
    _drawRenderer = renderer;
    renderer->addCommand(&_customCommand);
    // Each corner goes through the model-view transform and is divided by w, e.g. (100, 50) under
    // a translation by (10, 20) becomes (110, 70); onDraw passes these to GL as they are.
    const Mat4& modelView = getModelViewTransform();
    for (size_t i = 0; i < _squareVertices.size(); ++i) {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, getPositionZ(), 1.0f);
        modelView.transformVector(&corner);
        _transformedVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    // Uses the corners and colours stored by draw and updateColor; four vertices make one strip of
    // two triangles, counted as one batch.
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION | GLProgram::VERTEX_ATTRIB_FLAG_COLOR);
    KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                              _transformedVertices.data()));
    KV_GL(
        VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors.data()));
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    KV_GL(DrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    _drawRenderer->addDrawnBatches(1);
    _drawRenderer->addDrawnVertices(4);
}

// ---- LayerGradient ----

LayerGradient* LayerGradient::create() {
    return finishCreate(new (std::nothrow) LayerGradient(),
                        [](LayerGradient* layer) { return layer->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return finishCreate(new (std::nothrow) LayerGradient(),
                        [&](LayerGradient* layer) { return layer->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& along) {
    return finishCreate(new (std::nothrow) LayerGradient(),
                        [&](LayerGradient* layer) { return layer->initWithColor(start, end, along); });
}

bool LayerGradient::init() {
    // Opaque black to opaque black.
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    // The vector (0, −1) gives the top corners a weight of 1 (start colour) and the bottom corners
    // 0 (end colour).
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

// The node's own colour is the start colour, at full opacity; the start's alpha is kept apart.
bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& along) {
    // These fields are set before LayerColor::initWithColor, which calls updateColor.
    _endColor = Color3B(end);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = along;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    return "<LayerGradient | Tag = " + std::to_string(getTag()) + ">";
}

void LayerGradient::setStartColor(const Color3B& color) {
    // The start colour is the node colour itself.
    setColor(color);
}

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setVector(const Vec2& along) {
    _alongVector = along;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compress) {
    _compressedInterpolation = compress;
    updateColor();
}

// Each corner's weight is where it falls along the vector, from 0 (end) to 1 (start); compression
// stretches the vector so that the corners sit at exactly 0 and 1.
void LayerGradient::updateColor() {
    // The base pass gives all four corners the start colour at the node's opacity, which is what a
    // zero vector leaves.
    LayerColor::updateColor();
    const float length = _alongVector.length();
    if (length == 0.0f) {
        return;
    }
    Vec2 u = _alongVector / length;
    if (_compressedInterpolation) {
        // For (1, 0.5): u = (0.894, 0.447) sums to 1.342, so it is stretched by 1.054 to (0.943,
        // 0.471); corner 0's weight becomes (1.414 + 1.414) / 2.828 = 1, where uncompressed it
        // would be 0.975.
        u = u * (kSqrt2f / (std::fabs(u.x) + std::fabs(u.y)));
    }
    const float opacity = getDisplayedOpacity() / 255.0f;
    // Each end's alpha is the displayed opacity times its own: at full opacity a start alpha of
    // 128 gives 0.502.
    const Color4F start = colorOf(getDisplayedColor(), opacity * _startOpacity / 255.0f);
    const Color4F end = colorOf(_endColor, opacity * _endOpacity / 255.0f);
    // Corners 0 to 3 are (0,0), (w,0), (0,h) and (w,h), so each weight adds or subtracts u.x and
    // u.y by the side the corner lies on.
    _squareColors[0] = mix(end, start, (kSqrt2f + u.x + u.y) / kTwoSqrt2f);
    _squareColors[1] = mix(end, start, (kSqrt2f - u.x + u.y) / kTwoSqrt2f);
    _squareColors[2] = mix(end, start, (kSqrt2f + u.x - u.y) / kTwoSqrt2f);
    _squareColors[3] = mix(end, start, (kSqrt2f - u.x - u.y) / kTwoSqrt2f);
}

} // namespace kovra
