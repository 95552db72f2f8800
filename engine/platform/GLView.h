// The engine's view of the render surface: frame size, design resolution and the policy between
// them, the viewport and scissor in design units, and the entry point of the platform's touches.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/platform/GLContextAttrs.h"

#include <cstdint>
#include <string>

namespace kovra {

class GLView;
class NativeSurface;
class TextInputClient;

// How the design resolution is fitted onto the frame.
enum class ResolutionPolicy : int32_t {
    EXACT_FIT = 0,    // both axes stretched independently
    NO_BORDER = 1,    // one scale, the frame filled, the design area cropped
    SHOW_ALL = 2,     // one scale, the design area whole, bars on the frame
    FIXED_HEIGHT = 3, // one scale from the height; the design width follows the frame
    FIXED_WIDTH = 4,  // one scale from the width; the design height follows the frame
    UNKNOWN = 5,      // none set
};

// The layer that runs the view (the director) installs this: the view sits below the scene and
// reaches it only through these calls.
class GLViewDelegate {
public:
    virtual ~GLViewDelegate() = default;

    // The design resolution, scales and viewport have just changed.
    virtual void glViewDidChangeDesignResolution(GLView* view) = 0;
    // One touch event, in view coordinates of the design resolution.
    virtual void glViewDispatchTouchEvent(EventTouch* event) = 0;
    // One key going down or up.
    virtual void glViewDispatchKeyEvent(EventKeyboard* event) {}
};

// Maps the surface (the frame, in pixels) onto the design resolution that the game lays out in,
// and turns the platform's touches into Touch records held in a process-wide table of slots.
// Main thread only.
class GLView : public Ref {
public:
    ~GLView() override;

    // The context attributes that the surface is created with; 5, 6, 5, 0, 16, 0 until set.
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // Surface and its life.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose();
    virtual void pollInputEvents();
    virtual void pollEvents();
    // The native surface under the view; none in the base.
    virtual NativeSurface* getSurface() const;
    // Where typed text enters the view; none in the base.
    virtual TextInputClient* getTextInputClient() const { return nullptr; }

    // Frame and scale factors.
    virtual const Size& getFrameSize() const;
    // Sets the frame size and the design resolution size alike.
    virtual void setFrameSize(float width, float height);
    // The surface was resized: a design resolution that was set keeps its policy, otherwise the design
    // size follows the frame; the delegate hears of it either way.
    void frameSizeDidChange(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor);
    virtual float getFrameZoomFactor() const;
    virtual int getRetinaFactor() const;
    // False in the base: it has no surface whose scale it could change.
    virtual bool setContentScaleFactor(float scaleFactor);
    virtual float getContentScaleFactor() const;
    virtual bool isRetinaDisplay() const;

    // Design resolution; a zero width or height is ignored.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const;
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    // Pixels per design unit.
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Where the design area lies on the frame, in pixels.
    const Rect& getViewPortRect() const { return _viewPortRect; }
    // The part of the design area that is on screen; differs from it only with NO_BORDER.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // GL viewport and scissor, given in design units.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled() const;
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewName);
    const std::string& getViewName() const { return _viewName; }

    // Not retained: the delegate outlives the view or clears itself.
    void setDelegate(GLViewDelegate* delegate) { _delegate = delegate; }
    GLViewDelegate* getDelegate() const { return _delegate; }

    // Touches of one platform event: identifiers and points in pixels, origin top left. Each call
    // hands one event with the touches it concerns to the delegate, if any.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);

    // A key of the platform's keyboard went down or up: one keyboard event to the delegate, if any.
    void handleKeyEvent(EventKeyboard::KeyCode code, bool pressed);

    // Forgets every active touch (releasing it) and frees all slots; for tests and restarts.
    static void resetTouchSlots();
    // Empties one slot but keeps its identifier mapped, a state the view never reaches by itself;
    // lets tests show that such an entry is skipped.
    static void breakTouchSlotForTesting(int slot);

protected:
    GLView();

    void setScaleFactors(float scaleX, float scaleY) {
        _scaleX = scaleX;
        _scaleY = scaleY;
    }
    // Derives scales, viewport and (for the fixed policies) the design size, then tells the
    // delegate. Does nothing while any of the four sizes is not positive.
    void updateDesignResolutionSize();

private:
    void handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, const intptr_t ids[],
                                    const float xs[], const float ys[]);

    static GLContextAttrs _glContextAttrs;

    Size _screenSize;           // frame, in pixels
    Size _designResolutionSize; // what the game lays out in
    Rect _viewPortRect;         // zero until a design resolution is applied
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
    GLViewDelegate* _delegate = nullptr;
};

} // namespace kovra
