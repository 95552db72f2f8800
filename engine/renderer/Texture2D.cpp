// Texture2D: the pixel-format table, the conversions between uncompressed formats, and uploads.
#include "engine/renderer/Texture2D.h"

#include "engine/core/Configuration.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/math/Saturate.h"
#include "engine/platform/Device.h"
#include "engine/platform/Image.h"
#include "engine/platform/TextureLevels.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace kovra {
namespace {

using PixelFormatInfo = Texture2D::PixelFormatInfo;

// Compressed formats are uploaded with CompressedTexImage2D, which takes no format or type, so
// these two table columns are never read for them.
constexpr GLenum kNoGLEnum = 0xFFFFFFFFu; // the format and type of compressed rows

// AUTO makes initWithString keep its RGBA8888 text bitmap and makes initWithConvertedImage keep
// the image's own render format.
PixelFormat g_defaultAlphaPixelFormat = PixelFormat::AUTO;
// Multiplies font size, dimensions and stroke in initWithString, and divides the pixel size in
// getContentSize. It is read at each call, so changing it later changes the reported sizes of
// textures that already exist.
float g_contentScaleFactor = 1.0f;

// Matches the std::malloc in convertFrom, so converted buffers are released with std::free rather
// than delete.
struct FreeDeleter {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// Gives nullptr for any format missing from the table, such as AUTO or NONE, which upload and
// getBitsPerPixelForFormat treat as unsupported.
const PixelFormatInfo* findInfo(PixelFormat format) {
    const Texture2D::PixelFormatInfoMap& table = Texture2D::getPixelFormatInfoMap();
    const auto found = table.find(format);
    return found == table.end() ? nullptr : &found->second;
}

// Used only in log messages. The PVRTC and ATC variants share one name each, and anything unlisted
// falls to the default text.
const char* formatName(PixelFormat format) {
    switch (format) {
    case PixelFormat::BGRA8888:
        return "BGRA8888";
    case PixelFormat::RGBA8888:
        return "RGBA8888";
    case PixelFormat::RGB888:
        return "RGB888";
    case PixelFormat::RGB565:
        return "RGB565";
    case PixelFormat::A8:
        return "A8";
    case PixelFormat::I8:
        return "I8";
    case PixelFormat::AI88:
        return "AI88";
    case PixelFormat::RGBA4444:
        return "RGBA4444";
    case PixelFormat::RGB5A1:
        return "RGB5A1";
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return "PVRTC";
    case PixelFormat::ETC:
        return "ETC1";
    case PixelFormat::S3TC_DXT1:
        return "DXT1";
    case PixelFormat::S3TC_DXT3:
        return "DXT3";
    case PixelFormat::S3TC_DXT5:
        return "DXT5";
    case PixelFormat::ATC_RGB:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return "ATC";
    default:
        return "an unsupported format";
    }
}

// ---- Pixel conversions ----

// One pixel as the converters see it; intensity sources give R = G = B = I.
struct Rgba {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

using ReadPixel = Rgba (*)(const unsigned char* pixel);
using WritePixel = void (*)(const Rgba& pixel, unsigned char* out);

// One mask bit per enum value, so this holds only while every convertible format's value is below
// 32. For example, a value of 3 gives 0b1000.
constexpr uint32_t bit(PixelFormat format) {
    return 1u << static_cast<int>(format);
}

// One convertible source format: its bytes per pixel, its reader into Rgba, and the mask of
// targets that convertFrom will accept for it.
struct SourceLayout {
    PixelFormat format;
    int bytes;
    ReadPixel read;
    // A target whose bit is clear here, such as A8 from I8 or RGB888, leaves the data unconverted
    // rather than failing.
    uint32_t targets; // bit per format it converts to
};

// One output format: its bytes per pixel and a writer that packs an Rgba into exactly that many
// bytes.
struct TargetLayout {
    PixelFormat format;
    int bytes;
    WritePixel write;
};

// Weighted luma with weights 299, 587 and 114, which sum to 1000, plus 500 so that the integer
// division rounds to nearest. White gives (1000·255+500)/1000 = 255, so the result always fits a
// byte. Pure red gives 76745/1000 = 76.
uint8_t intensity(const Rgba& p) {
    return static_cast<uint8_t>((299u * p.r + 587u * p.g + 114u * p.b + 500u) / 1000u);
}

// Writes the packed value in host byte order, which is how GL reads the unsigned-short pixel
// types. Going through memcpy avoids a uint16_t store through a char pointer.
void store16(uint16_t value, unsigned char* out) {
    std::memcpy(out, &value, sizeof value);
}

// Only these four formats can be converted from. convertDataToFormat hands back any other origin
// unchanged.
constexpr SourceLayout kSources[] = {
    {PixelFormat::I8, 1,
     [](const unsigned char* p) {
         // Intensity is copied into all three colour channels, and alpha is opaque because I8
         // carries none.
         return Rgba{p[0], p[0], p[0], 255};
     },
     bit(PixelFormat::RGBA8888) | bit(PixelFormat::RGB888) | bit(PixelFormat::RGB565) |
         bit(PixelFormat::AI88) | bit(PixelFormat::RGBA4444) | bit(PixelFormat::RGB5A1)},
    {PixelFormat::AI88, 2,
     [](const unsigned char* p) {
         // AI88 stores intensity first and alpha second. The writer at 236 keeps the same order.
         return Rgba{p[0], p[0], p[0], p[1]};
     },
     bit(PixelFormat::RGBA8888) | bit(PixelFormat::RGB888) | bit(PixelFormat::RGB565) | bit(PixelFormat::A8) |
         bit(PixelFormat::I8) | bit(PixelFormat::RGBA4444) | bit(PixelFormat::RGB5A1)},
    {PixelFormat::RGB888, 3,
     [](const unsigned char* p) {
         return Rgba{p[0], p[1], p[2], 255};
     },
     bit(PixelFormat::RGBA8888) | bit(PixelFormat::RGB565) | bit(PixelFormat::I8) | bit(PixelFormat::AI88) |
         bit(PixelFormat::RGBA4444) | bit(PixelFormat::RGB5A1)},
    {PixelFormat::RGBA8888, 4,
     [](const unsigned char* p) {
         return Rgba{p[0], p[1], p[2], p[3]};
     },
     bit(PixelFormat::RGB888) | bit(PixelFormat::RGB565) | bit(PixelFormat::A8) | bit(PixelFormat::I8) |
         bit(PixelFormat::AI88) | bit(PixelFormat::RGBA4444) | bit(PixelFormat::RGB5A1)},
};

// Each writer fills exactly the byte count beside it. convertFrom steps the output by that count.
constexpr TargetLayout kTargets[] = {
    {PixelFormat::RGBA8888, 4,
     [](const Rgba& p, unsigned char* out) {
         out[0] = p.r;
         out[1] = p.g;
         out[2] = p.b;
         out[3] = p.a;
     }},
    {PixelFormat::RGB888, 3,
     [](const Rgba& p, unsigned char* out) {
         // Alpha is dropped. RGB888 has no alpha byte.
         out[0] = p.r;
         out[1] = p.g;
         out[2] = p.b;
     }},
    {PixelFormat::RGB565, 2,
     [](const Rgba& p, unsigned char* out) {
         // Keeps the top 5, 6 and 5 bits. For example, r=255, g=128, b=0 gives 31<<11 | 32<<5 | 0
         // = 0xFC00.
         store16(static_cast<uint16_t>((p.r >> 3) << 11 | (p.g >> 2) << 5 | (p.b >> 3)), out);
     }},
    {PixelFormat::A8, 1,
     [](const Rgba& p, unsigned char* out) {
         out[0] = p.a;
     }},
    {PixelFormat::I8, 1,
     [](const Rgba& p, unsigned char* out) {
         out[0] = intensity(p);
     }},
    {PixelFormat::AI88, 2,
     [](const Rgba& p, unsigned char* out) {
         out[0] = intensity(p);
         out[1] = p.a;
     }},
    {PixelFormat::RGBA4444, 2,
     [](const Rgba& p, unsigned char* out) {
         // Keeps the top 4 bits of each channel, with red highest. For example, r=0xFF, g=0x80,
         // b=0x40, a=0x10 packs to 0xF841.
         store16(static_cast<uint16_t>((p.r >> 4) << 12 | (p.g >> 4) << 8 | (p.b >> 4) << 4 | (p.a >> 4)),
                 out);
     }},
    {PixelFormat::RGB5A1, 2,
     [](const Rgba& p, unsigned char* out) {
         // Five bits each for red, green and blue at shifts 11, 6 and 1. The single alpha bit is
         // set when alpha is 128 or more, so 127 becomes transparent and 128 opaque.
         store16(static_cast<uint16_t>((p.r >> 3) << 11 | (p.g >> 3) << 6 | (p.b >> 3) << 1 |
                                       (p.a >= 128 ? 1 : 0)),
                 out);
     }},
};

// A linear scan over the four sources, giving nullptr when the format has no reader.
const SourceLayout* findSource(PixelFormat format) {
    const auto found = std::find_if(std::begin(kSources), std::end(kSources),
                                    [format](const SourceLayout& source) { return source.format == format; });
    return found == std::end(kSources) ? nullptr : found;
}

// A linear scan over the eight targets, giving nullptr when the format has no writer.
const TargetLayout* findTarget(PixelFormat format) {
    const auto found = std::find_if(std::begin(kTargets), std::end(kTargets),
                                    [format](const TargetLayout& target) { return target.format == format; });
    return found == std::end(kTargets) ? nullptr : found;
}

// The input itself, as the source format.
PixelFormat unchanged(const unsigned char* data, ssize_t dataLen, PixelFormat origin, unsigned char** outData,
                      ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // The output aliases the input. Callers tell a conversion from this case by comparing *outData
    // with their own pointer, and must free only a differing one.
    return origin;
}

PixelFormat convertFrom(const SourceLayout& source, const unsigned char* data, ssize_t dataLen,
                        PixelFormat format, unsigned char** outData, ssize_t* outDataLen) {
    // The target must both be in the source's mask and have a writer. Otherwise the data passes
    // through untouched and the source format is reported, so the caller uploads what it already
    // has.
    const TargetLayout* target = (source.targets & bit(format)) != 0 ? findTarget(format) : nullptr;
    if (target == nullptr || data == nullptr || dataLen < 0) {
        return unchanged(data, dataLen, source.format, outData, outDataLen);
    }
    // Integer division drops a trailing partial pixel. For example, 10 bytes of RGB888 gives 3
    // pixels, and converting those to RGB565 gives 6 output bytes.
    const ssize_t pixels = dataLen / source.bytes;
    const ssize_t length = pixels * target->bytes;
    // At least one byte is requested, so for empty input a null result can only mean allocation
    // failure, and an empty conversion still yields a buffer the caller frees.
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(std::max<ssize_t>(length, 1))));
    if (out == nullptr) {
        log("Texture2D: no memory to convert %zd pixels to %s", pixels, formatName(format));
        // On allocation failure the original data is still usable, so the upload can proceed in
        // the source format instead of failing.
        return unchanged(data, dataLen, source.format, outData, outDataLen);
    }
    // Each pixel is read into Rgba and written straight out, so any pair in the masks needs only
    // one reader and one writer.
    for (ssize_t i = 0; i < pixels; ++i) {
        target->write(source.read(data + i * source.bytes), out + i * target->bytes);
    }
    *outData = out;
    *outDataLen = length;
    // Ownership of the malloc'd buffer passes to the caller, who frees it with std::free, as the
    // FreeDeleter holders do.
    return format;
}

PixelFormat convertFromFormat(PixelFormat origin, const unsigned char* data, ssize_t dataLen,
                              PixelFormat format, unsigned char** outData, ssize_t* outDataLen) {
    // The public per-format converters always pass one of the four sources. convertDataToFormat
    // checks findSource itself before getting here.
    const SourceLayout* source = findSource(origin);
    assert(source != nullptr);
    return convertFrom(*source, data, dataLen, format, outData, outDataLen);
}

// ---- Text ----

// The alignment byte of the font service: none for a vertical alignment other than the three.
std::optional<Device::TextAlign> deviceTextAlign(const FontDefinition& textDefinition) {
    // Any vertical alignment other than the three listed returns nullopt, which makes
    // initWithString fail before rendering.
    unsigned int vertical = 0;
    switch (textDefinition._vertAlignment) {
    case TextVAlignment::TOP:
        vertical = 0x10;
        break;
    case TextVAlignment::CENTER:
        vertical = 0x30;
        break;
    case TextVAlignment::BOTTOM:
        vertical = 0x20;
        break;
    default:
        return std::nullopt;
    }
    // Anything other than CENTER or RIGHT takes the 0x01 value. OR'd with the vertical value, TOP
    // and RIGHT give 0x12, and CENTER and CENTER give 0x33.
    const unsigned int horizontal = textDefinition._alignment == TextHAlignment::CENTER  ? 0x03
                                    : textDefinition._alignment == TextHAlignment::RIGHT ? 0x02
                                                                                         : 0x01;
    return static_cast<Device::TextAlign>(vertical | horizontal);
}

// ---- Upload checks ----

int maxTextureSide() {
    // A configured size of zero or less means "ask GL". Either answer is then capped by
    // limits::kMaxImageSide.
    int side = Configuration::getInstance()->getMaxTextureSize();
    if (side <= 0) {
        GLint answered = 0;
        KV_GL(GetIntegerv(GL_MAX_TEXTURE_SIZE, &answered));
        side = answered;
    }
    return std::min(side, limits::kMaxImageSide);
}

// The largest of 8, 4, 2 and 1 that divides the row length.
GLint alignmentForRow(int64_t rowBytes) {
    // For example, a 30-pixel RGB888 row is 90 bytes, which 8 and 4 do not divide, so this gives
    // 2. A 3-pixel RGBA8888 row of 12 bytes gives 4.
    for (GLint alignment : {8, 4, 2}) {
        if (rowBytes % alignment == 0) {
            return alignment;
        }
    }
    return 1;
}

bool isPowerOfTwo(int side) {
    // 64 & 63 is 0, so 64 passes. 96 & 95 is 64, so 96 fails. Zero and negatives are rejected by
    // the first test.
    return side > 0 && (side & (side - 1)) == 0;
}

// Stale errors are reported (and cleared) first, so that only this call's error is read after it.
void clearPendingGLErrors() {
    // Must run before the upload loop. Otherwise an error left by an earlier call could be read
    // back as a failed level.
    checkGLErrors(__FILE__, __LINE__);
}

// The upload is called through the table itself: the debug check of KV_GL would take the error
// that decides whether the init succeeded.
GLenum uploadLevel(const PixelFormatInfo& info, GLint level, int width, int height,
                   const unsigned char* bytes, ssize_t length) {
    // For compressed levels the length is passed to GL, so it has to be the exact byte count. For
    // other formats GL takes the size from width, height, format and type.
    if (info.compressed) {
        gl().CompressedTexImage2D(GL_TEXTURE_2D, level, info.internalFormat, width, height, 0,
                                  static_cast<GLsizei>(length), bytes);
    } else {
        gl().TexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(info.internalFormat), width, height, 0,
                        info.format, info.type, bytes);
    }
    // Only the first error since clearPendingGLErrors is returned. upload checks it after each
    // level.
    return KV_GL(GetError());
}

} // namespace

// ---- Formats and statics ----

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
    // Built once, on first use, as a function-local static. The columns are the internal format,
    // format, type, bits per pixel, and whether the format is compressed. upload, updateWithData
    // and findInfo read all of their format facts from here.
    static const PixelFormatInfoMap table = {
        {PixelFormat::BGRA8888, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, false}},
        {PixelFormat::PVRTC2A, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, true}},
        {PixelFormat::PVRTC4, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PixelFormat::PVRTC4A, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, true}},
        {PixelFormat::ETC, {GL_ETC1_RGB8_OES, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PixelFormat::S3TC_DXT1, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PixelFormat::S3TC_DXT3, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, kNoGLEnum, kNoGLEnum, 8, true, true}},
        {PixelFormat::S3TC_DXT5, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kNoGLEnum, kNoGLEnum, 8, true, true}},
        {PixelFormat::ATC_RGB, {GL_ATC_RGB_AMD, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PixelFormat::ATC_EXPLICIT_ALPHA,
         {GL_ATC_RGBA_EXPLICIT_ALPHA_AMD, kNoGLEnum, kNoGLEnum, 8, true, true}},
        {PixelFormat::ATC_INTERPOLATED_ALPHA,
         {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, kNoGLEnum, kNoGLEnum, 8, true, true}},
    };
    // Formats absent from the table, such as AUTO and NONE, can't be uploaded.
    return table;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    g_defaultAlphaPixelFormat = format;
}

PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return g_defaultAlphaPixelFormat;
}

void Texture2D::setContentScaleFactor(float scaleFactor) {
    g_contentScaleFactor = scaleFactor;
}

float Texture2D::getContentScaleFactor() {
    return g_contentScaleFactor;
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    const PixelFormatInfo* info = findInfo(format);
    // Returns 0 for formats without a table entry, so callers must not divide by it unchecked.
    return info != nullptr ? static_cast<unsigned int>(info->bpp) : 0;
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
    return getBitsPerPixelForFormat(_pixelFormat);
}

// ---- Creation ----

Texture2D::~Texture2D() {
    // Drops the held shader program the same way a replacement would, before the GL texture is
    // deleted.
    setGLProgram(nullptr);
    // Zero means no texture was ever created, so there is nothing to delete.
    if (_name != 0) {
        GL::deleteTexture(_name);
    }
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size&) {
    // A single level. Its length is checked against the format's needs in upload.
    const Level level{static_cast<const unsigned char*>(data), dataLen};
    return upload(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh) {
    // Rejected before allocation: a null array or a count below one has nothing to upload.
    if (mipmaps == nullptr || mipmapsNum < 1) {
        log("Texture2D: no mip levels to upload");
        return false;
    }
    std::vector<Level> levels;
    levels.reserve(static_cast<size_t>(mipmapsNum));
    for (int i = 0; i < mipmapsNum; ++i) {
        // Only pointer and length are copied. The mip data stays owned by the caller until upload
        // returns.
        levels.push_back({mipmaps[i].address, mipmaps[i].len});
    }
    return upload(levels.data(), mipmapsNum, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithImage(Image* image) {
    // The process-wide default applies, which is AUTO unless setDefaultAlphaPixelFormat changed
    // it.
    return initWithImage(image, g_defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr || image->getData() == nullptr) {
        log("Texture2D: no image to make a texture of");
        return false;
    }
    bool uploaded = false;
    // Mip chains and compressed data are uploaded in the image's render format as they are. Only a
    // single uncompressed level goes through conversion to the requested format.
    if (image->getNumberOfMipmaps() > 1) {
        uploaded = initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), image->getRenderFormat(),
                                   image->getWidth(), image->getHeight());
    } else if (image->isCompressed()) {
        uploaded = initWithData(image->getData(), image->getDataLen(), image->getRenderFormat(),
                                image->getWidth(), image->getHeight(), Size());
    } else {
        uploaded = initWithConvertedImage(image, format);
    }
    if (uploaded) {
        // Must come after the upload, because upload resets the flag to false.
        _hasPremultipliedAlpha = image->isPremultipliedAlpha();
    }
    return uploaded;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    // An empty or null string produces no texture and leaves any existing one untouched.
    if (text == nullptr || *text == '\0') {
        return false;
    }
    const std::optional<Device::TextAlign> align = deviceTextAlign(textDefinition);
    if (!align) {
        return false;
    }
    // The font service renders at pixel scale. For example, size 12 at a factor of 2 becomes 24,
    // and getContentSize later divides by the same factor.
    FontDefinition scaled = textDefinition;
    const float scale = getContentScaleFactor();
    scaled._fontSize = truncateSaturating<int>(static_cast<float>(textDefinition._fontSize) * scale);
    scaled._dimensions =
        Size(textDefinition._dimensions.width * scale, textDefinition._dimensions.height * scale);
    scaled._strokeSize = textDefinition._strokeSize * scale;
    // The shadow is always turned off for the device rendering, whatever the definition asked for.
    scaled._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // The bitmap arrives as RGBA8888. width, height and premultiplied are filled in by the
    // service.
    const Data rgba = Device::getTextureDataForText(text, scaled, *align, width, height, premultiplied);
    if (rgba.isNull()) {
        return false;
    }
    const PixelFormat target = getDefaultAlphaPixelFormat();
    unsigned char* converted = rgba.getBytes();
    ssize_t convertedLen = rgba.getSize();
    PixelFormat format = PixelFormat::RGBA8888;
    // AUTO and RGBA8888 upload the bitmap as it is. Any other default goes through the converters,
    // and one they can't reach still comes back as RGBA8888.
    if (target != PixelFormat::AUTO && target != PixelFormat::RGBA8888) {
        format = convertDataToFormat(rgba.getBytes(), rgba.getSize(), PixelFormat::RGBA8888, target,
                                     &converted, &convertedLen);
    }
    // Frees only a buffer the conversion allocated, never the Data's own bytes. It is declared
    // after rgba, so it is destroyed first and both stay alive through the upload.
    const std::unique_ptr<unsigned char, FreeDeleter> owner(converted != rgba.getBytes() ? converted
                                                                                         : nullptr);
    if (!initWithData(converted, convertedLen, format, width, height, Size())) {
        return false;
    }
    // Set after initWithData, since upload clears it.
    _hasPremultipliedAlpha = premultiplied;
    return true;
}

bool Texture2D::initWithConvertedImage(Image* image, PixelFormat format) {
    const PixelFormat source = image->getRenderFormat();
    // AUTO and NONE mean no conversion. The target then equals the source, and convertDataToFormat
    // returns the input unchanged.
    const PixelFormat target = format == PixelFormat::AUTO || format == PixelFormat::NONE ? source : format;
    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    // The returned format, not the requested one, describes the bytes, so an unreachable target
    // uploads the source data in its own format.
    const PixelFormat result =
        convertDataToFormat(image->getData(), image->getDataLen(), source, target, &converted, &convertedLen);
    // Frees the converted copy when this function returns, after the upload has finished reading
    // it. When no conversion happened it holds nothing, so the image's data is left alone.
    const std::unique_ptr<unsigned char, FreeDeleter> owner(converted != image->getData() ? converted
                                                                                          : nullptr);
    return initWithData(converted, convertedLen, result, image->getWidth(), image->getHeight(), Size());
}

// Everything is checked before GL sees it; the new GL texture replaces the old one only once every
// level is in.
bool Texture2D::upload(const Level* levels, int levelCount, PixelFormat pixelFormat, int pixelsWide,
                       int pixelsHigh) {
    // Fails with a log rather than an assertion, so callers may pass formats that have no table
    // entry.
    const PixelFormatInfo* info = findInfo(pixelFormat);
    if (info == nullptr) {
        log("Texture2D: %s (format %d) can't be uploaded here", formatName(pixelFormat),
            static_cast<int>(pixelFormat));
        return false;
    }
    // Asked before anything reaches GL, which may have no context yet.
    if (!gpuTakesFormat(pixelFormat)) {
        log("Texture2D: this GPU does not take %s textures", formatName(pixelFormat));
        return false;
    }
    // Bounds are checked on the full-size level only. The levels below are derived from it.
    const int maxSide = maxTextureSide();
    if (pixelsWide < 1 || pixelsHigh < 1 || pixelsWide > maxSide || pixelsHigh > maxSide) {
        log("Texture2D: %d x %d is outside 1 to %d pixels a side", pixelsWide, pixelsHigh, maxSide);
        return false;
    }
    // Every level is checked before any GL call, so a short level deep in the chain can't leave a
    // half-built texture. Each level's size comes from nextLevelSide of the one above.
    for (int i = 0, width = pixelsWide, height = pixelsHigh; i < levelCount; ++i) {
        const int64_t needed = levelByteCount(pixelFormat, width, height);
        // More bytes than needed are accepted. Only the leading levelByteCount bytes are passed
        // on.
        if (levels[i].bytes == nullptr || levels[i].length < needed) {
            log("Texture2D: level %d of %d x %d %s holds %zd bytes of the %lld it needs", i, width, height,
                formatName(pixelFormat), levels[i].bytes != nullptr ? levels[i].length : 0,
                static_cast<long long>(needed));
            return false;
        }
        width = nextLevelSide(width);
        height = nextLevelSide(height);
    }
    // A single uncompressed level gets the widest alignment its rows allow. Mip chains and
    // compressed data use 1, because smaller levels can have rows that the top level's alignment
    // doesn't divide.
    const bool single = levelCount == 1 && !info->compressed;
    KV_GL(PixelStorei(GL_UNPACK_ALIGNMENT,
                      single ? alignmentForRow(static_cast<int64_t>(pixelsWide) * info->bpp / 8) : 1));
    GLuint name = 0;
    KV_GL(GenTextures(1, &name));
    // The new texture is bound so that the parameter and upload calls act on it.
    GL::bindTexture2D(name);
    // Min filters that use mipmaps are chosen only when more than one level is uploaded.
    applyFilters(levelCount > 1);
    // Clamping is the default. setTexParameters can switch to repeating wraps later.
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));

    clearPendingGLErrors();
    for (int i = 0, width = pixelsWide, height = pixelsHigh; i < levelCount; ++i) {
        // Exactly the level's bytes: GL refuses a compressed level of any other length.
        const GLenum error =
            uploadLevel(*info, i, width, height, levels[i].bytes, levelByteCount(pixelFormat, width, height));
        if (error != GL_NO_ERROR) {
            log("Texture2D: GL error 0x%04X uploading level %d of %d x %d %s", error, i, width, height,
                formatName(pixelFormat));
            // Only the new name is deleted. The previous texture and every member are left exactly
            // as they were.
            GL::deleteTexture(name);
            return false;
        }
        width = nextLevelSide(width);
        height = nextLevelSide(height);
    }

    // The old texture goes only now, once every level is in, so a failed upload keeps the previous
    // one usable.
    if (_name != 0) {
        GL::deleteTexture(_name);
    }
    _name = name;
    // Stored in pixels. getContentSize divides by the content scale factor when asked.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    // The image fills the whole texture, so texture coordinates run to 1.
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Reset on every upload. initWithImage and initWithString set it afterwards from their source.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = levelCount > 1;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    // There is nothing to update before a successful init, and a null pointer is rejected rather
    // than passed to GL.
    if (_name == 0 || data == nullptr) {
        return false;
    }
    // Written as a subtraction so that offset plus size can't overflow. For example, with a width
    // of 64 and an offset of 60, a width of 8 fails because 8 > 4.
    if (offsetX < 0 || offsetY < 0 || width < 1 || height < 1 || width > _pixelsWide - offsetX ||
        height > _pixelsHigh - offsetY) {
        log("Texture2D: update of %d x %d at (%d, %d) is outside the %d x %d texture", width, height, offsetX,
            offsetY, _pixelsWide, _pixelsHigh);
        return false;
    }
    const PixelFormatInfo* info = findInfo(_pixelFormat);
    // Compressed textures can't take sub-image updates of raw pixels, so they are refused.
    if (info == nullptr || info->compressed) {
        return false;
    }
    // The alignment of the last init may not divide these rows; GL would then read past them.
    KV_GL(PixelStorei(GL_UNPACK_ALIGNMENT, alignmentForRow(static_cast<int64_t>(width) * info->bpp / 8)));
    // TexSubImage2D acts on the bound texture, so this binding must come first.
    GL::bindTexture2D(_name);
    KV_GL(TexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data));
    return true;
}

// ---- Parameters ----

void Texture2D::applyFilters(bool withMipmaps) const {
    // Without mipmaps the min filter matches the mag filter.
    GLint minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    if (withMipmaps) {
        // With mipmaps the nearest mip level is sampled, linearly or not inside it depending on
        // antialiasing.
        minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST));
}

void Texture2D::setTexParameters(const TexParams& texParams) {
    if (_name == 0) {
        return;
    }
    // Any wrap other than clamp on either axis counts as repeating.
    const bool repeats = texParams.wrapS != GL_CLAMP_TO_EDGE || texParams.wrapT != GL_CLAMP_TO_EDGE;
    // Repeating wraps on sides that aren't powers of two are refused unless the configuration
    // reports NPOT support. Nothing is changed in that case.
    if (repeats && !(isPowerOfTwo(_pixelsWide) && isPowerOfTwo(_pixelsHigh)) &&
        !Configuration::getInstance()->supportsNPOT()) {
        log("Texture2D: a repeating wrap needs power-of-two sides, not %d x %d", _pixelsWide, _pixelsHigh);
        return;
    }
    // The parameters apply to whichever texture is bound, so this texture must be bound first.
    GL::bindTexture2D(_name);
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter)));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter)));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS)));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT)));
}

void Texture2D::setAntiAliasTexParameters() {
    // Already antialiased, so there is no need to rebind or reapply the filters.
    if (_antialiasEnabled) {
        return;
    }
    _antialiasEnabled = true;
    // Before the first upload only the flag changes. upload applies it through applyFilters later.
    if (_name != 0) {
        GL::bindTexture2D(_name);
        // Uses the mipmap filters if either an upload or generateMipmap left mip levels.
        applyFilters(_hasMipmaps);
    }
}

void Texture2D::setAliasTexParameters() {
    // Already aliased, so nothing needs reapplying.
    if (!_antialiasEnabled) {
        return;
    }
    _antialiasEnabled = false;
    if (_name != 0) {
        GL::bindTexture2D(_name);
        applyFilters(_hasMipmaps);
    }
}

// Does nothing before the first upload.
void Texture2D::generateMipmap() {
    if (_name == 0) {
        return;
    }
    // The same power-of-two rule as repeating wraps: mipmaps on other sides need NPOT support.
    if (!(isPowerOfTwo(_pixelsWide) && isPowerOfTwo(_pixelsHigh)) &&
        !Configuration::getInstance()->supportsNPOT()) {
        log("Texture2D: mipmaps need power-of-two sides, not %d x %d", _pixelsWide, _pixelsHigh);
        return;
    }
    GL::bindTexture2D(_name);
    KV_GL(GenerateMipmap(GL_TEXTURE_2D));
    // The filters aren't reapplied here. The flag only affects later applyFilters calls from the
    // alias setters.
    _hasMipmaps = true;
}

// ---- Queries ----

Size Texture2D::getContentSize() const {
    // For example, a 200 × 100 pixel texture at a factor of 2 reports 100 × 50.
    return Size(_contentSize.width / g_contentScaleFactor, _contentSize.height / g_contentScaleFactor);
}

void Texture2D::setGLProgram(GLProgram* program) {
    // The only place the shader pointer changes: the destructor, upload and callers all go through
    // here.
    exchangeRetained(_shaderProgram, program);
}

std::string Texture2D::getDescription() const {
    // The values are cast to long and double so that they match the %ld and %f conversions.
    return StringUtils::format(
        "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
        static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), static_cast<double>(_maxS),
        static_cast<double>(_maxT));
}

// ---- Conversions ----

PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen) {
    // Asking for the same format, asking for AUTO, or having no reader for the origin returns the
    // input itself. Callers detect this by pointer comparison and must not free it.
    if (format == originFormat || format == PixelFormat::AUTO || findSource(originFormat) == nullptr) {
        return unchanged(data, dataLen, originFormat, outData, outDataLen);
    }
    // The source is known to exist here, so the assert in convertFromFormat holds.
    return convertFromFormat(originFormat, data, dataLen, format, outData, outDataLen);
}

PixelFormat Texture2D::convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                         unsigned char** outData, ssize_t* outDataLen) {
    // A target missing from I8's mask, including I8 itself, comes back unchanged as I8.
    return convertFromFormat(PixelFormat::I8, data, dataLen, format, outData, outDataLen);
}

PixelFormat Texture2D::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen) {
    // Converting AI88 to I8 drops the alpha byte. Converting it to A8 keeps only that byte.
    return convertFromFormat(PixelFormat::AI88, data, dataLen, format, outData, outDataLen);
}

PixelFormat Texture2D::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                             unsigned char** outData, ssize_t* outDataLen) {
    // RGB888 has no A8 target, so asking for one returns the data unchanged.
    return convertFromFormat(PixelFormat::RGB888, data, dataLen, format, outData, outDataLen);
}

PixelFormat Texture2D::convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                               unsigned char** outData, ssize_t* outDataLen) {
    // Every uncompressed target except RGBA8888 itself is reachable. Alpha is kept, dropped or
    // reduced according to the target.
    return convertFromFormat(PixelFormat::RGBA8888, data, dataLen, format, outData, outDataLen);
}

} // namespace kovra
