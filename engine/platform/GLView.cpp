// GL view: design resolution, viewport and scissor in design units, and the touch slot table.
#include "engine/platform/GLView.h"

#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/math/Saturate.h"
#include "engine/platform/GLFunctions.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace kovra {
namespace {

// ---- Touch slot table ----

constexpr int kSlotCount = EventTouch::MAX_TOUCHES;

// Shared by every view. A touch lives in its slot, which holds its one reference, from its
// beginning to its end or cancellation; the used mask and the identifier map agree with the slots.
struct TouchSlots {
    Touch* touches[kSlotCount] = {};
    uint32_t usedMask = 0; // bit n: slot n in use
    std::map<intptr_t, int> slotById;
};

// Never destroyed, so that a view ending during static destruction still finds the table.
TouchSlots& touchSlots() {
    static auto* table = new TouchSlots();
    return *table;
}

void occupySlot(int slot, intptr_t id, Touch* touch) {
    TouchSlots& table = touchSlots();
    table.touches[slot] = touch;
    table.usedMask |= 1u << slot;
    table.slotById[id] = slot;
}

// Forgets the identifier and empties its slot, leaving the touch to the caller.
void vacateSlot(std::map<intptr_t, int>::iterator entry) {
    TouchSlots& table = touchSlots();
    const int slot = entry->second;
    table.touches[slot] = nullptr;
    table.usedMask &= ~(1u << slot);
    table.slotById.erase(entry);
}

// An identifier mapped to an empty slot means the table disagrees with itself. The entry has been
// skipped and forgotten; this runs after the dispatch, so the call's other touches are never lost.
void reportEmptySlots(int count) {
    if (count == 0) {
        return;
    }
    log("GLView: skipped %d touch identifier(s) mapped to an empty slot", count);
    assert(count == 0 && "touch identifier mapped to an empty slot");
}

// ---- Conversions ----

// A point in pixels of the frame, in view coordinates of the design resolution.
Vec2 toViewPoint(const GLView& view, float x, float y) {
    const Vec2& origin = view.getViewPortRect().origin;
    return Vec2((x - origin.x) / view.getScaleX(), (y - origin.y) / view.getScaleY());
}

struct PixelBox {
    GLint x;
    GLint y;
    GLsizei width;
    GLsizei height;
};

PixelBox toPixelBox(const GLView& view, float x, float y, float w, float h) {
    const Vec2& origin = view.getViewPortRect().origin;
    const float scaleX = view.getScaleX();
    const float scaleY = view.getScaleY();
    return {truncateSaturating<GLint>(x * scaleX + origin.x),
            truncateSaturating<GLint>(y * scaleY + origin.y), truncateSaturating<GLsizei>(w * scaleX),
            truncateSaturating<GLsizei>(h * scaleY)};
}

bool isPositive(const Size& size) {
    return size.width > 0.0f && size.height > 0.0f; // false for NaN too
}

// ---- Dispatch ----

// Hands the touches to the delegate as one event, then drops the one reference the call holds on
// each: the slot's own for ended touches, a temporary one for the others, so that a touch cannot
// vanish under a dispatch that is still walking it.
void dispatchAndRelease(GLViewDelegate* delegate, EventTouch::EventCode code,
                        const std::vector<Touch*>& touches) {
    if (touches.empty()) {
        return;
    }
    if (delegate != nullptr) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        delegate->glViewDispatchTouchEvent(&event);
    }
    for (Touch* touch : touches) {
        touch->release();
    }
}

// The touches of the active identifiers among ids, updated with their converted points, each with
// one reference for the caller: when ending, the slot's own (the slot is emptied), otherwise a new
// one. Unknown identifiers are skipped; identifiers mapped to an empty slot are forgotten and counted.
std::vector<Touch*> collectActiveTouches(const GLView& view, bool ending, int num, const intptr_t ids[],
                                         const float xs[], const float ys[], int* emptySlots) {
    TouchSlots& table = touchSlots();
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto entry = table.slotById.find(ids[i]);
        if (entry == table.slotById.end()) {
            continue;
        }
        const int slot = entry->second;
        Touch* touch = table.touches[slot];
        if (touch == nullptr) {
            vacateSlot(entry);
            ++*emptySlots;
            continue;
        }
        if (ending) {
            vacateSlot(entry);
        } else {
            touch->retain();
        }
        const Vec2 point = toViewPoint(view, xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        touches.push_back(touch);
    }
    return touches;
}

} // namespace

GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) {
    _glContextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return _glContextAttrs;
}

// ---- Surface ----

bool GLView::windowShouldClose() {
    return false;
}

void GLView::pollInputEvents() {
    pollEvents();
}

void GLView::pollEvents() {}

NativeSurface* GLView::getSurface() const {
    return nullptr;
}

// ---- Frame and scale factors ----

const Size& GLView::getFrameSize() const {
    return _screenSize;
}

void GLView::setFrameSize(float width, float height) {
    _screenSize.setSize(width, height);
    _designResolutionSize.setSize(width, height);
}

void GLView::frameSizeDidChange(float width, float height) {
    _screenSize.setSize(width, height);
    if (_resolutionPolicy != ResolutionPolicy::UNKNOWN) {
        updateDesignResolutionSize();
        return;
    }
    _designResolutionSize.setSize(width, height);
    if (_delegate != nullptr) {
        _delegate->glViewDidChangeDesignResolution(this);
    }
}

void GLView::setFrameZoomFactor(float) {}

float GLView::getFrameZoomFactor() const {
    return 1.0f;
}

int GLView::getRetinaFactor() const {
    return 1;
}

bool GLView::setContentScaleFactor(float) {
    return false;
}

float GLView::getContentScaleFactor() const {
    return 1.0f;
}

bool GLView::isRetinaDisplay() const {
    return false;
}

// ---- Design resolution ----

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

const Size& GLView::getDesignResolutionSize() const {
    return _designResolutionSize;
}

void GLView::updateDesignResolutionSize() {
    if (!isPositive(_screenSize) || !isPositive(_designResolutionSize)) {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    case ResolutionPolicy::EXACT_FIT:
    case ResolutionPolicy::UNKNOWN:
        break;
    }
    const float viewPortWidth = _designResolutionSize.width * _scaleX;
    const float viewPortHeight = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortWidth) / 2.0f,
                          (_screenSize.height - viewPortHeight) / 2.0f, viewPortWidth, viewPortHeight);
    if (_delegate != nullptr) {
        _delegate->glViewDidChangeDesignResolution(this);
    }
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2.0f,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2.0f);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    return Rect(getVisibleOrigin(), getVisibleSize());
}

// ---- Viewport and scissor ----

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    const PixelBox box = toPixelBox(*this, x, y, w, h);
    KV_GL(Viewport(box.x, box.y, box.width, box.height));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    const PixelBox box = toPixelBox(*this, x, y, w, h);
    KV_GL(Scissor(box.x, box.y, box.width, box.height));
}

bool GLView::isScissorEnabled() const {
    return KV_GL(IsEnabled(GL_SCISSOR_TEST)) != GL_FALSE;
}

Rect GLView::getScissorRect() const {
    GLfloat box[4] = {};
    KV_GL(GetFloatv(GL_SCISSOR_BOX, box));
    const Vec2& origin = _viewPortRect.origin;
    return Rect((box[0] - origin.x) / _scaleX, (box[1] - origin.y) / _scaleY, box[2] / _scaleX,
                box[3] / _scaleY);
}

void GLView::setViewName(const std::string& viewName) {
    _viewName = viewName;
}

// ---- Touches ----

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    TouchSlots& table = touchSlots();
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        if (table.slotById.contains(ids[i])) {
            continue;
        }
        const int slot = std::countr_one(table.usedMask);
        if (slot >= kSlotCount) {
            continue; // all slots taken: this touch is ignored for its whole life
        }
        auto* touch = new Touch();
        const Vec2 point = toViewPoint(*this, xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        occupySlot(slot, ids[i], touch);
        touch->retain(); // the dispatch's own, besides the slot's
        touches.push_back(touch);
    }
    dispatchAndRelease(_delegate, EventTouch::EventCode::BEGAN, touches);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    int emptySlots = 0;
    const std::vector<Touch*> touches = collectActiveTouches(*this, false, num, ids, xs, ys, &emptySlots);
    dispatchAndRelease(_delegate, EventTouch::EventCode::MOVED, touches);
    reportEmptySlots(emptySlots);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

void GLView::handleKeyEvent(EventKeyboard::KeyCode code, bool pressed) {
    if (_delegate == nullptr) {
        return;
    }
    EventKeyboard event(code, pressed);
    _delegate->glViewDispatchKeyEvent(&event);
}

void GLView::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, const intptr_t ids[],
                                        const float xs[], const float ys[]) {
    int emptySlots = 0;
    const std::vector<Touch*> touches = collectActiveTouches(*this, true, num, ids, xs, ys, &emptySlots);
    dispatchAndRelease(_delegate, eventCode, touches);
    reportEmptySlots(emptySlots);
}

void GLView::resetTouchSlots() {
    TouchSlots& table = touchSlots();
    TouchSlots dropped;
    std::swap(dropped, table);
    for (Touch* touch : dropped.touches) {
        if (touch != nullptr) {
            touch->release();
        }
    }
}

void GLView::breakTouchSlotForTesting(int slot) {
    assert(slot >= 0 && slot < kSlotCount && "touch slot out of range");
    if (slot < 0 || slot >= kSlotCount) {
        return;
    }
    if (Touch* touch = std::exchange(touchSlots().touches[slot], nullptr)) {
        touch->release();
    }
}

} // namespace kovra
