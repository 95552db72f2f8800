// Texture2D: one GL ES 2D texture with what the engine knows about it, the table of pixel formats
// GL takes, and the software conversions between uncompressed formats that run before an upload.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Size.h"
#include "engine/platform/FontDefinition.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/PixelFormat.h"

#include <sys/types.h>

#include <map>
#include <string>

namespace kovra {

class GLProgram;
class Image;

// Made from decoded images, raw pixel buffers or mip levels. Every init checks its input before GL
// sees it (a format this GPU takes, sides within the largest texture side, level lengths that cover
// the pixels) and uploads into a new GL texture; the previous one is replaced only once the upload
// has succeeded, so a failed init returns false with a log line and leaves the texture as it was.
// Main thread only.
class Texture2D : public Ref {
public:
    using PixelFormat = kovra::PixelFormat;

    // How GL takes one pixel format.
    struct PixelFormatInfo {
        GLenum internalFormat;
        GLenum format; // all bits set for compressed formats
        GLenum type;   // all bits set for compressed formats
        int bpp;
        bool compressed;
        bool alpha;
    };
    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

    // Filters and wrap modes, as setTexParameters takes them.
    struct TexParams {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };

    Texture2D() = default;
    ~Texture2D() override;

    // The 20 formats a texture can have: the uncompressed ones, PVRTC, ETC1, S3TC and ATC. A
    // compressed format is uploaded only where the GPU takes it (see gpuTakesFormat).
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // The format that textures made from images take when none is given; AUTO keeps the image's.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Pixels per point, for getContentSize. The director passes its content scale factor.
    static void setContentScaleFactor(float scaleFactor);
    static float getContentScaleFactor();

    // One level; the content size becomes the pixel size (the argument is not used).
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // Level i is (pixelsWide, pixelsHigh) halved i times, at least 1. Linear or nearest filtering as
    // the antialias flag says, clamped to the edges.
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // With the default alpha pixel format.
    bool initWithImage(Image* image);
    // Uncompressed single-level images are converted to the format (AUTO or NONE: the image's);
    // mipmapped and compressed images keep their own. The premultiplied flag comes from the image.
    bool initWithImage(Image* image, PixelFormat format);

    // The text drawn by the system's font service (Device::getTextureDataForText) in RGBA8888, or
    // converted to the default alpha pixel format when that is another; the definition's font size,
    // dimensions and stroke are scaled by the content scale factor and its shadow is not drawn.
    // False for a null or empty text, a vertical alignment other than the three, or nothing drawn.
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Replaces a rectangle of level 0 with pixels of the texture's format, rows packed as tightly as
    // the unpack alignment allows. False without a GL texture or for a rectangle outside it.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // A repeating wrap needs power-of-two sides unless the GPU reports NPOT support; refused then.
    void setTexParameters(const TexParams& texParams);
    // Switch the filters of this and every later init; either does nothing when already in effect.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    // Needs power-of-two sides unless the GPU reports NPOT support; refused with a log line then.
    void generateMipmap();

    // The table's bits per pixel for the texture's format; 0 for AUTO and NONE.
    unsigned int getBitsPerPixelForFormat() const;
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);

    GLuint getName() const { return _name; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: the content size divided by the content scale factor.
    Size getContentSize() const;
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntialiased() const { return _antialiasEnabled; }

    // The program for drawing the texture directly: "ShaderPositionTexture" after an init.
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    virtual std::string getDescription() const;

    // ---- Conversions between uncompressed formats ----
    //
    // Sources RGBA8888, RGB888, I8 and AI88 convert to RGBA8888, RGB888, RGB565, A8, I8, AI88,
    // RGBA4444 and RGB5A1 (16-bit results in machine byte order), as far as the source has what the
    // target needs. The result is the format of *outData: the target, in a new buffer from malloc
    // that the caller frees; or the source, with *outData pointing at the input, when the formats
    // are equal, the target is AUTO or the pair is not converted. Trailing bytes short of a whole
    // pixel are dropped.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                         unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                             unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                               unsigned char** outData, ssize_t* outDataLen);

private:
    // One level's bytes as the upload reads them.
    struct Level {
        const unsigned char* bytes;
        ssize_t length;
    };

    bool upload(const Level* levels, int levelCount, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh);
    bool initWithConvertedImage(Image* image, PixelFormat format);
    // Sets the filters of the bound texture from the antialias and mipmap flags.
    void applyFilters(bool withMipmaps) const;

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0; // 0: no GL texture
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize; // pixels
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr; // retained
    bool _antialiasEnabled = true;
};

} // namespace kovra
