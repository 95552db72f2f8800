// The render texture: its frame buffer and sprite, the offscreen passes as commands of the render pass,
// the read-back and the deferred save.
#include "engine/scene/RenderTexture.h"

#include "engine/core/Configuration.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/math/MathBase.h"
#include "engine/math/Saturate.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace kovra {
namespace {

// The texture is treated as RGBA with one byte per channel for the zero fill, the read-back and
// the flip.
constexpr int kBytesPerPixel = 4;

// The current binding is queried so it can be restored after a temporary bind.
GLint boundFramebuffer() {
    GLint framebuffer = 0;
    KV_GL(GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer));
    return framebuffer;
}

GLint boundRenderbuffer() {
    GLint renderbuffer = 0;
    KV_GL(GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer));
    return renderbuffer;
}

// A plain file name: a picture is saved nowhere but in the writable folder itself.
bool isPlainFileName(const std::string& name) {
    // "shot.png" passes. "a/b.png", "..png" and the empty name are refused.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

// Rows of `width` RGBA pixels in reverse order.
std::vector<unsigned char> flippedRows(const std::vector<unsigned char>& pixels, int width, int height) {
    // Row r goes to row height-1-r: with height 3, rows 0, 1 and 2 land at 2, 1 and 0. The pixel
    // buffer must hold width*height*4 bytes.
    const auto rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    std::vector<unsigned char> flipped(pixels.size());
    for (int row = 0; row < height; ++row) {
        const auto from =
            pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(row));
        std::copy(from, from + static_cast<std::ptrdiff_t>(rowBytes),
                  flipped.begin() +
                      static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(height - 1 - row)));
    }
    return flipped;
}

} // namespace

// ---- creation ----

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format) {
    // Zero means no depth or stencil buffer.
    return create(width, height, format, 0);
}

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format,
                                     GLuint depthStencilFormat) {
    auto* texture = new (std::nothrow) RenderTexture();
    if (texture == nullptr) {
        return nullptr;
    }
    // A failed init has already deleted its own GL objects, so only the object itself is deleted
    // here.
    if (!texture->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

RenderTexture::RenderTexture() {
    // Each command calls back into this object when the renderer executes it later in the frame,
    // not when it is queued.
    _beginWithClearCommand.func = [this] {
        onClear();
    };
    _clearCommand.func = [this] {
        onClear();
    };
    _clearDepthCommand.func = [this] {
        onClearDepth();
    };
    _beginCommand.func = [this] {
        onBegin();
    };
    _endCommand.func = [this] {
        onEnd();
    };
}

RenderTexture::~RenderTexture() {
    deleteGLObjects();
}

void RenderTexture::deleteGLObjects() {
    // The sprite is released first because it holds the texture, then the own reference. Each
    // pointer and name is zeroed, so a second call, such as the destructor after a failed init,
    // does nothing.
    if (_sprite != nullptr) {
        _sprite->release();
        _sprite = nullptr;
    }
    if (_texture != nullptr) {
        _texture->release();
        _texture = nullptr;
    }
    if (_framebuffer != 0) {
        KV_GL(DeleteFramebuffers(1, &_framebuffer));
        _framebuffer = 0;
    }
    if (_depthStencilBuffer != 0) {
        KV_GL(DeleteRenderbuffers(1, &_depthStencilBuffer));
        _depthStencilBuffer = 0;
    }
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
    // A non-zero frame buffer means an earlier init succeeded, and a second one is refused.
    if (_framebuffer != 0) {
        log("RenderTexture: already made");
        return false;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Points are scaled to pixels: 100 x 50 points at scale 2 gives 200 x 100 pixels.
    const int pixelsWide = truncateSaturating<int>(static_cast<float>(width) * scale);
    const int pixelsHigh = truncateSaturating<int>(static_cast<float>(height) * scale);
    if (pixelsWide < 1 || pixelsHigh < 1 || pixelsWide > limits::kMaxImageSide ||
        pixelsHigh > limits::kMaxImageSide) {
        log("RenderTexture: no texture of %d x %d points", width, height);
        return false;
    }
    // The two rectangles are in points and the viewport in pixels. onBegin derives pixels per
    // point from their ratio.
    _textureRect = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    _fullRect = _textureRect;
    _fullViewport = Rect(0, 0, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));

    int textureWide = pixelsWide;
    int textureHigh = pixelsHigh;
    // Without non-power-of-two support the texture grows to powers of two, so 200 x 100 becomes
    // 256 x 128. The content size passed below stays 200 x 100.
    if (!Configuration::getInstance()->supportsNPOT()) {
        textureWide = static_cast<int>(kvNextPOT(static_cast<uint32_t>(pixelsWide)));
        textureHigh = static_cast<int>(kvNextPOT(static_cast<uint32_t>(pixelsHigh)));
    }
    // Zero bytes make the texture start fully transparent: 256 x 128 x 4 = 131072 bytes.
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(textureWide) *
                                           static_cast<std::size_t>(textureHigh) * kBytesPerPixel);
    auto* texture = new Texture2D();
    if (!texture->initWithData(zeros.data(), static_cast<ssize_t>(zeros.size()), format, textureWide,
                               textureHigh,
                               Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)))) {
        texture->release();
        log("RenderTexture: no texture of %d x %d pixels", textureWide, textureHigh);
        return false;
    }
    _texture = texture;
    // The frame buffer gets the full texture size, including the power-of-two padding.
    if (!makeFramebuffer(depthStencilFormat, textureWide, textureHigh)) {
        deleteGLObjects();
        return false;
    }
    _texture->setAliasTexParameters();
    // The retain below is matched by the release in deleteGLObjects.
    _sprite = Sprite::createWithTexture(_texture);
    if (_sprite == nullptr) {
        log("RenderTexture: no sprite to show the texture");
        deleteGLObjects();
        return false;
    }
    _sprite->retain();
    // GL stores rows bottom-up, so the sprite is flipped in Y to show the picture upright.
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    // While automatic drawing is off, draw queues nothing.
    _autoDraw = false;
    // The sprite is a child, so draw must skip it when it draws the children into the texture.
    addChild(_sprite);
    return true;
}

// Leaves the frame buffer and render buffer bound before as they were.
bool RenderTexture::makeFramebuffer(GLuint depthStencilFormat, int pixelsWide, int pixelsHigh) {
    // _previousFramebuffer is recorded here and reused by onBegin and onEnd.
    _previousFramebuffer = boundFramebuffer();
    const GLint previousRenderbuffer = boundRenderbuffer();
    KV_GL(GenFramebuffers(1, &_framebuffer));
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, _framebuffer));
    KV_GL(FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0));
    if (depthStencilFormat != 0) {
        KV_GL(GenRenderbuffers(1, &_depthStencilBuffer));
        KV_GL(BindRenderbuffer(GL_RENDERBUFFER, _depthStencilBuffer));
        KV_GL(RenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, pixelsWide, pixelsHigh));
        KV_GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      _depthStencilBuffer));
        // A packed depth-stencil format lets one render buffer serve both attachments.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            KV_GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          _depthStencilBuffer));
        }
    }
    // The status is read while the new frame buffer is still bound, before the old bindings are
    // restored.
    const GLenum status = KV_GL(CheckFramebufferStatus(GL_FRAMEBUFFER));
    KV_GL(BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer)));
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFramebuffer)));
    // On failure the caller deletes the half-made objects.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("RenderTexture: the frame buffer of %d x %d pixels is incomplete (0x%04X)", pixelsWide,
            pixelsHigh, status);
        return false;
    }
    return true;
}

// ---- offscreen passes ----

void RenderTexture::fitProjectionToTexture() const {
    Director* director = Director::getInstance();
    const Size window = director->getWinSizeInPixels();
    // With a window 1024 pixels wide and a texture 256 wide, the ratio is 4 and the orthographic
    // span is -0.25..0.25. Multiplied onto the projection, this scales x by 4.
    const float widthRatio = window.width / static_cast<float>(_texture->getPixelsWide());
    const float heightRatio = window.height / static_cast<float>(_texture->getPixelsHigh());
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1.0f, 1.0f, &orthographic);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthographic);
}

void RenderTexture::begin() {
    Director* director = Director::getInstance();
    // Both stacks are pushed and their values recorded, so that onBegin can load them when the
    // command actually runs. Every begin needs a matching end, which pops them.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _modelView = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    if (!_keepProjection) {
        director->setProjection(director->getProjection());
        fitProjectionToTexture();
    }
    Renderer* renderer = director->getRenderer();
    // The commands queued between pushGroup and popGroup go into the group's own queue, so the
    // whole offscreen pass runs together at this node's global Z order.
    _groupCommand.init(getGlobalZOrder());
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());
    // The begin command is the first in the group, so the frame buffer is bound before anything is
    // drawn into it.
    _beginCommand.init(getGlobalZOrder());
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // Only the colour is cleared, and the depth and stencil values given are unused.
    beginWithClear(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    // The values are stored in members and read only when the clear command runs. The latest call
    // before the frame is therefore what every queued clear uses.
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;
    begin();
    _beginWithClearCommand.init(getGlobalZOrder());
    Director::getInstance()->getRenderer()->addCommand(&_beginWithClearCommand);
}

void RenderTexture::end() {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    _endCommand.init(getGlobalZOrder());
    // The end command is last in the group. The group is popped next, and then both stacks are
    // popped, undoing begin.
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::clearDepth(float depthValue) {
    // Clearing the depth is a whole pass of its own: begin, the clear command, then end.
    _clearDepth = depthValue;
    begin();
    _clearDepthCommand.init(getGlobalZOrder());
    Director::getInstance()->getRenderer()->addCommand(&_clearDepthCommand);
    end();
}

void RenderTexture::clearStencil(int stencilValue) {
    GLint previous = 0;
    // Unlike the other clears, this runs immediately on whichever frame buffer is bound at call
    // time, and the previous stencil clear value is put back afterwards.
    KV_GL(GetIntegerv(GL_STENCIL_CLEAR_VALUE, &previous));
    KV_GL(ClearStencil(stencilValue));
    KV_GL(Clear(GL_STENCIL_BUFFER_BIT));
    KV_GL(ClearStencil(previous));
}

// ---- commands of the render pass ----

void RenderTexture::onBegin() {
    Director* director = Director::getInstance();
    // The stacks' current values are saved for onEnd, and the values recorded at begin are loaded.
    _savedProjection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projection);
    _savedModelView = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);
    if (!_keepProjection) {
        director->setProjection(director->getProjection());
        fitProjectionToTexture();
    }
    // Pixels per point is 200/100 = 2 for the earlier example. init sets both rectangles' origins
    // to zero, so the viewport starts at (0, 0) and spans the full pixel size.
    const float pixelsPerPoint = _fullViewport.size.width / _fullRect.size.width;
    const float pixelsPerPointHigh = _fullViewport.size.height / _fullRect.size.height;
    KV_GL(
        Viewport(truncateSaturating<GLint>(pixelsPerPoint * (_fullRect.origin.x - _textureRect.origin.x)),
                 truncateSaturating<GLint>(pixelsPerPointHigh * (_fullRect.origin.y - _textureRect.origin.y)),
                 truncateSaturating<GLsizei>(_fullViewport.size.width),
                 truncateSaturating<GLsizei>(_fullViewport.size.height)));
    // The frame buffer bound at run time is recorded for onEnd, which may differ from the one
    // bound when begin was called.
    _previousFramebuffer = boundFramebuffer();
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, _framebuffer));
}

void RenderTexture::onEnd() {
    Director* director = Director::getInstance();
    // The previous frame buffer, the director's viewport and both saved matrices are restored.
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFramebuffer)));
    director->setViewport();
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _savedProjection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _savedModelView);
}

// Each value set for the clear is put back afterwards.
void RenderTexture::onClear() {
    GLfloat previousColor[4] = {};
    GLfloat previousDepth = 0.0f;
    GLint previousStencil = 0;
    // Only the parts named in the flags have their clear values saved, set and restored.
    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        KV_GL(GetFloatv(GL_COLOR_CLEAR_VALUE, previousColor));
        KV_GL(ClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a));
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        KV_GL(GetFloatv(GL_DEPTH_CLEAR_VALUE, &previousDepth));
        KV_GL(ClearDepthf(_clearDepth));
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        KV_GL(GetIntegerv(GL_STENCIL_CLEAR_VALUE, &previousStencil));
        KV_GL(ClearStencil(_clearStencil));
    }
    KV_GL(Clear(_clearFlags));
    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        KV_GL(ClearColor(previousColor[0], previousColor[1], previousColor[2], previousColor[3]));
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        KV_GL(ClearDepthf(previousDepth));
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        KV_GL(ClearStencil(previousStencil));
    }
}

void RenderTexture::onClearDepth() {
    GLfloat previousDepth = 0.0f;
    KV_GL(GetFloatv(GL_DEPTH_CLEAR_VALUE, &previousDepth));
    KV_GL(ClearDepthf(_clearDepth));
    KV_GL(Clear(GL_DEPTH_BUFFER_BIT));
    KV_GL(ClearDepthf(previousDepth));
}

// ---- the node ----

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Only the sprite and the offscreen pass are visited here. The other children reach the screen
    // only as part of the texture.
    if (!isVisible() || !isVisitableByVisitingCamera()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, getModelViewTransform());
    // The sprite shows the texture on screen under this node's transform.
    _sprite->visit(renderer, getModelViewTransform(), flags);
    draw(renderer, getModelViewTransform(), flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// The children are counted afresh on every turn, so a child that adds or removes children is safe.
void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_autoDraw) {
        return;
    }
    // Each pass with automatic drawing on runs begin, the clear with the stored values, every
    // child except the sprite, and then end.
    begin();
    _clearCommand.init(getGlobalZOrder());
    renderer->addCommand(&_clearCommand);
    sortAllChildren();
    for (ssize_t i = 0; i < getChildrenCount(); ++i) {
        Node* child = getChildren().at(i);
        // The sprite is skipped so the texture is never drawn into itself.
        if (child != _sprite) {
            child->visit(renderer, transform, flags);
        }
    }
    end();
}

// ---- reading back and saving ----

Image* RenderTexture::newImage(bool flipImage) {
    if (_texture == nullptr) {
        return nullptr;
    }
    // The content size in pixels is read back, not the padded size: 200 x 100 out of a 256 x 128
    // texture.
    const Size size = _texture->getContentSizeInPixels();
    const int width = truncateSaturating<int>(size.width);
    const int height = truncateSaturating<int>(size.height);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                      kBytesPerPixel);
    const GLint previous = boundFramebuffer();
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, _framebuffer));
    // An alignment of 1 packs the rows tightly at width*4 bytes each, which matches the buffer's
    // size.
    KV_GL(PixelStorei(GL_PACK_ALIGNMENT, 1));
    KV_GL(ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
    KV_GL(BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
    // ReadPixels delivers the bottom row first, so flipping puts the top row first.
    if (flipImage) {
        pixels = flippedRows(pixels, width, height);
    }
    // The caller gets the image with its reference and must release it, as onSaveToFile does.
    auto* image = new Image();
    if (!image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8,
                                false)) {
        image->release();
        return nullptr;
    }
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format, bool isRGBA,
                               SaveCallback callback) {
    // A refused name returns before anything is queued or retained.
    if (!isPlainFileName(fileName)) {
        log("RenderTexture: refused to save \"%s\": not a plain name inside the writable folder",
            fileName.c_str());
        return false;
    }
    // Only one save can wait at a time, because the command and the callback are single members.
    if (_savePending) {
        log("RenderTexture: %s not saved: another save waits for the frame", fileName.c_str());
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        log("RenderTexture: no writable folder for %s", fileName.c_str());
        return false;
    }
    const std::string path = files->getWritablePath() + fileName;
    _saveCallback = std::move(callback);
    _savePending = true;
    // Held until the command has run: the renderer keeps only a pointer to it.
    retain();
    // The command runs when the renderer reaches it in the frame, so the picture holds what had
    // been drawn into the texture by then.
    _saveToFileCommand.init(getGlobalZOrder());
    _saveToFileCommand.func = [this, path, isRGBA] {
        onSaveToFile(path, isRGBA);
    };
    Director::getInstance()->getRenderer()->addCommand(&_saveToFileCommand);
    return true;
}

// The image logs its own failure to encode or write, naming the file; the write is atomic. The path is
// a copy: the callback may queue another save, which replaces the command's function.
void RenderTexture::onSaveToFile(std::string path, bool isRGBA) {
    bool saved = false;
    if (Image* image = newImage(true)) {
        saved = image->saveToFile(path, !isRGBA);
        image->release();
    } else {
        log("RenderTexture: no picture to save as %s", path.c_str());
    }
    // The callback is taken out and the pending flag cleared before the call. Otherwise a save
    // started from the callback would be refused.
    const SaveCallback callback = std::move(_saveCallback);
    _saveCallback = nullptr;
    _savePending = false;
    if (callback) {
        callback(this, path, saved);
    }
    // This balances the retain in saveToFile and may destroy the node, so nothing may touch
    // members after it.
    release();
}

} // namespace kovra
