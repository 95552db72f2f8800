// RenderTexture: a node that draws what is visited between begin and end into an offscreen texture,
// shows that texture as a sprite, reads it back into an image and saves it in the writable folder.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/Image.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kovra {

class Sprite;

// Owns a frame buffer with a texture as its colour attachment and, when asked, a depth or
// depth-stencil render buffer; the frame buffer is checked complete when it is made. Drawing is
// deferred, so every frame-buffer switch, clear, read-back and save runs inside custom commands at its
// place in the render pass, and the commands queued between begin and end form a render group of
// their own. The frame buffer bound before a pass is bound again after it.
//
// A save runs when the renderer reaches it, after the drawing queued before it, and keeps the node
// alive until then. Its file name must be a plain name inside the writable folder (no separators, no
// ".."): anything else is refused with a log line. A save that fails leaves no file, logs one line
// naming it and tells the callback. Main thread only.
class RenderTexture : public Node {
public:
    // Told where the picture was to be written and whether it was.
    using SaveCallback = std::function<void(RenderTexture*, const std::string& path, bool saved)>;

    // Autoreleased; null when the texture or a complete frame buffer can't be made.
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888);
    // depthStencilFormat: a render-buffer format such as GL_DEPTH_COMPONENT16 or GL_DEPTH24_STENCIL8_OES.
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format,
                                 GLuint depthStencilFormat);

    ~RenderTexture() override;
    // A texture of width × height points (× the content scale factor in pixels), cleared, shown by a
    // vertically flipped sprite child. False, with a log line, when anything can't be made.
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                GLuint depthStencilFormat = 0);

    // ---- offscreen passes ----
    // Drawing until end goes into the texture; the projection is fitted to it unless kept.
    virtual void begin();
    // begin, then a clear of the colour (flags GL_COLOR_BUFFER_BIT).
    virtual void beginWithClear(float r, float g, float b, float a);
    // ... of colour and depth.
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    // ... of colour, depth and stencil.
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);
    virtual void end();
    // A pass that clears the depth buffer only.
    virtual void clearDepth(float depthValue);
    // At once, on whatever frame buffer is bound; the context's clear value is kept.
    virtual void clearStencil(int stencilValue);

    // ---- the node ----
    // Visits the sprite, then draws; the other children are visited only by an auto-draw.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // With auto-draw: renders the children but the sprite into the texture, after a clear with the
    // stored flags and values.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // ---- reading back ----
    // The texture's pixels as RGBA, the first row at the top when flipped. A new image for the caller
    // to release; null without a texture.
    Image* newImage(bool flipImage = true);
    // Queues a save of the picture to the writable folder followed by the name; the type follows the
    // name's extension (".png", else JPEG), not `format`. Alpha is kept in a PNG when isRGBA. False,
    // with a log line and no callback, for a name outside the folder or while a save is waiting.
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);

    // ---- settings ----
    Sprite* getSprite() const { return _sprite; }
    Texture2D* getTexture() const { return _texture; }
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield flags) { _clearFlags = flags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& color) { _clearColor = color; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float depthValue) { _clearDepth = depthValue; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int stencilValue) { _clearStencil = stencilValue; }
    // When kept, begin leaves the current projection as it is.
    bool isKeepProjection() const { return _keepProjection; }
    void setKeepProjection(bool keepProjection) { _keepProjection = keepProjection; }
    // In pixels: (0, 0, width × scale, height × scale).
    const Rect& getFullViewport() const { return _fullViewport; }

protected:
    RenderTexture();

private:
    // The commands run in the render pass.
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onSaveToFile(std::string path, bool isRGBA);
    // Multiplies the projection by the orthographic matrix that fits the window to the texture.
    void fitProjectionToTexture() const;
    bool makeFramebuffer(GLuint depthStencilFormat, int pixelsWide, int pixelsHigh);
    void deleteGLObjects();

    bool _keepProjection = false;
    Rect _textureRect; // (0, 0, width, height) in points
    Rect _fullRect;
    Rect _fullViewport; // in pixels
    GLuint _framebuffer = 0;
    GLuint _depthStencilBuffer = 0;
    GLint _previousFramebuffer = 0;
    Texture2D* _texture = nullptr; // retained; also held by the sprite
    GLbitfield _clearFlags = 0;
    Color4F _clearColor;
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr; // retained
    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    CustomCommand _saveToFileCommand;
    SaveCallback _saveCallback;
    bool _savePending = false; // a save is queued and holds a reference on the node
    Mat4 _savedModelView;
    Mat4 _savedProjection;
    Mat4 _modelView;
    Mat4 _projection;
};

} // namespace kovra
