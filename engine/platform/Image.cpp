// Image: unwrapping, format detection and the choice of reader, and saving as PNG or JPEG.
#include "engine/platform/Image.h"

#include "engine/core/ByteReader.h"
#include "engine/core/Data.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Etc1Decoder.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ImageReaderDds.h"
#include "engine/platform/ImageReaderJpeg.h"
#include "engine/platform/ImageReaderKtx.h"
#include "engine/platform/ImageReaderPkm.h"
#include "engine/platform/ImageReaderPng.h"
#include "engine/platform/ImageReaderPvr.h"
#include "engine/platform/ImageReaderTga.h"
#include "engine/platform/ImageReaderTiff.h"
#include "engine/platform/ImageReaderWebp.h"
#include "engine/platform/ImageWriter.h"
#include "engine/platform/ZipUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace kovra {
namespace {

// Lets unique_ptr give back with std::free the buffers the inflate calls hand over.
struct FreeDeleter {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// ---- Format detection ----

bool hasBytesAt(const unsigned char* bytes, std::size_t size, std::size_t offset, std::string_view magic) {
    // The bound is checked before memcmp, so a short buffer is never read past its end.
    return offset + magic.size() <= size && std::memcmp(bytes + offset, magic.data(), magic.size()) == 0;
}

bool isPng(const unsigned char* bytes, std::size_t size) {
    // More than the signature's 8 bytes are required before the signature is compared.
    return size > 8 && hasBytesAt(bytes, size, 0, "\x89PNG\r\n\x1a\n");
}

// Only the first two bytes are compared, once at least five are present.
bool isJpg(const unsigned char* bytes, std::size_t size) {
    return size > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

bool isTiff(const unsigned char* bytes, std::size_t size) {
    using namespace std::string_view_literals;
    // The sv literals keep the embedded NUL bytes in the length; a plain literal turned into a
    // string_view would end at the first NUL and compare fewer bytes.
    return size > 4 && (hasBytesAt(bytes, size, 0, "II\x2A\0"sv) || hasBytesAt(bytes, size, 0, "MM\0\x2A"sv));
}

bool isWebp(const unsigned char* bytes, std::size_t size) {
    // The tag at 0 and the tag at 8 are both compared; bytes 4 to 7 between them are not looked
    // at.
    return size > 12 && hasBytesAt(bytes, size, 0, "RIFF") && hasBytesAt(bytes, size, 8, "WEBP");
}

// Version 2 carries its tag at byte 44; version 3 starts with the word 0x03525650, little-endian.
bool isPvr(const unsigned char* bytes, std::size_t size) {
    // Both versions need 52 bytes before either tag is tried.
    return size >= 52 && (hasBytesAt(bytes, size, 44, "PVR!") || hasBytesAt(bytes, size, 0, "PVR\x03"));
}

bool isPkm(const unsigned char* bytes, std::size_t size) {
    return etc1_pkm_is_valid(bytes, size);
}

bool isDds(const unsigned char* bytes, std::size_t size) {
    // Three bytes at the start are all that is compared; there is no other size floor.
    return hasBytesAt(bytes, size, 0, "DDS");
}

bool isKtx(const unsigned char* bytes, std::size_t size) {
    // The tag is sought from byte 1; byte 0 is not compared.
    return hasBytesAt(bytes, size, 1, "KTX");
}

// Ties a format's detection test to its reader and to the name used in log lines.
struct FormatEntry {
    Image::Format format;
    const char* name;
    bool (*matches)(const unsigned char* bytes, std::size_t size);
    DecodedImageReader read;
};

// In the order of detection: the first match wins.
constexpr FormatEntry kFormats[] = {
    {Image::Format::PNG, "PNG", isPng, readPng},     {Image::Format::JPG, "JPEG", isJpg, readJpeg},
    {Image::Format::TIFF, "TIFF", isTiff, readTiff}, {Image::Format::WEBP, "WebP", isWebp, readWebp},
    {Image::Format::PVR, "PVR", isPvr, readPvr},     {Image::Format::ETC, "ETC", isPkm, readPkm},
    {Image::Format::S3TC, "S3TC", isDds, readDds},   {Image::Format::ATITC, "ATITC", isKtx, readKtx},
};

// Null means no entry matched, and decode then tries the bytes as TGA.
const FormatEntry* detectFormat(const unsigned char* bytes, std::size_t size) {
    const auto found = std::find_if(std::begin(kFormats), std::end(kFormats),
                                    [&](const FormatEntry& entry) { return entry.matches(bytes, size); });
    return found == std::end(kFormats) ? nullptr : found;
}

// A negative or zero length becomes 0, which readAs then refuses with a log line.
std::size_t lengthOf(ssize_t dataLen) {
    return dataLen > 0 ? static_cast<std::size_t>(dataLen) : 0;
}

// ---- Saving ----

bool endsWithPng(const std::string& filename) {
    constexpr std::string_view kExtension = ".png";
    if (filename.size() < kExtension.size()) {
        return false;
    }
    // Compares the last four characters against ".png", ignoring case: "Shot.PNG" counts as PNG,
    // while ".jpg" or a name with no extension is saved as JPEG.
    return std::equal(
        kExtension.begin(), kExtension.end(), filename.end() - kExtension.size(),
        [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

// Straight RGBA from premultiplied RGBA; fully transparent pixels stay black.
std::vector<unsigned char> unpremultipliedCopy(const unsigned char* rgba, std::size_t pixelCount) {
    std::vector<unsigned char> straight(rgba, rgba + pixelCount * 4);
    for (std::size_t i = 0; i < straight.size(); i += 4) {
        const unsigned alpha = straight[i + 3];
        for (std::size_t c = i; c < i + 3; ++c) {
            // Rounds to nearest: alpha 128 with a stored 64 gives (16320 + 64) / 128 = 128.
            const unsigned value = alpha == 0 ? 0 : (straight[c] * 255u + alpha / 2) / alpha;
            // The cap covers a stored channel above its alpha: 200 with alpha 100 gives 510, kept
            // as 255.
            straight[c] = static_cast<unsigned char>(std::min(value, 255u));
        }
    }
    return straight;
}

// Drops the fourth byte of each pixel: 4 pixels of 16 bytes become 12 bytes.
std::vector<unsigned char> rgbCopy(const unsigned char* rgba, std::size_t pixelCount) {
    std::vector<unsigned char> rgb(pixelCount * 3);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        std::memcpy(&rgb[i * 3], rgba + i * 4, 3);
    }
    return rgb;
}

} // namespace

// ---- DecodedImage ----

bool DecodedImage::allocate(int pixelsWide, int pixelsHigh, int bytesPerPixel, PixelFormat pixelFormat) {
    std::size_t bytes = 0;
    // Refuses sides below 1 or above kMaxImageSide, a bytes-per-pixel below 1, and a byte count
    // that overflows size_t.
    if (pixelsWide < 1 || pixelsHigh < 1 || pixelsWide > limits::kMaxImageSide ||
        pixelsHigh > limits::kMaxImageSide || bytesPerPixel < 1 ||
        __builtin_mul_overflow(static_cast<std::size_t>(pixelsWide) * static_cast<std::size_t>(pixelsHigh),
                               static_cast<std::size_t>(bytesPerPixel), &bytes)) {
        return false;
    }
    data = static_cast<unsigned char*>(std::malloc(bytes));
    if (data == nullptr) {
        return false;
    }
    // Fields other than data are set only after malloc succeeds, so a failure leaves them as they
    // were.
    size = bytes;
    width = pixelsWide;
    height = pixelsHigh;
    format = pixelFormat;
    return true;
}

void DecodedImage::release() {
    std::free(data);
    *this = DecodedImage{};
}

bool DecodedImage::refuse(const char* format, ...) {
    // Release runs before formatting, so the reset cannot wipe the failure text; vsnprintf
    // truncates it to the buffer, and false is returned so a reader can return the call directly.
    release();
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(failure, sizeof failure, format, arguments);
    va_end(arguments);
    return false;
}

bool DecodedImage::paidFor(uint64_t units, const char* what, std::size_t inputSize, uint64_t unitsPerByte) {
    // The bytes needed, rounded up; a product of the two could pass 64 bits.
    const uint64_t bytesNeeded = units / unitsPerByte + (units % unitsPerByte != 0 ? 1 : 0);
    if (bytesNeeded <= inputSize) {
        return true;
    }
    return refuse("%llu %s from %zu bytes, more than %llu a byte", static_cast<unsigned long long>(units),
                  what, inputSize, static_cast<unsigned long long>(unitsPerByte));
}

// ---- Image ----

Image::~Image() {
    // Frees the pixel buffer that adopt took over.
    std::free(_data);
}

bool Image::initWithImageFile(const std::string& path) {
    const FileUtils* files = FileUtils::getInstance();
    // Without FileUtils the path is used exactly as given.
    _filePath = files != nullptr ? files->fullPathForFilename(path) : path;
    return initWithFullPath(_filePath);
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath) {
    // The path is taken as already full; fullPathForFilename is not called.
    _filePath = fullPath;
    return initWithFullPath(_filePath);
}

bool Image::initWithFullPath(const std::string& fullPath) {
    const FileUtils* files = FileUtils::getInstance();
    const Data data = files != nullptr ? files->getDataFromFile(fullPath) : Data();
    if (data.isNull()) {
        log("Image: cannot read %s", resourceName());
        return false;
    }
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen < 1) {
        log("Image: no bytes in %s", resourceName());
        return false;
    }
    unsigned char* unwrapped = nullptr;
    ssize_t unwrappedLen = 0;
    // KVZ is tested first, then gzip; bytes in neither wrapper go to decode untouched and need no
    // freeing.
    if (ZipUtils::isKVZBuffer(data, dataLen)) {
        unwrappedLen = ZipUtils::inflateKVZBuffer(data, dataLen, &unwrapped);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unwrappedLen = ZipUtils::inflateMemory(data, dataLen, &unwrapped);
    } else {
        return decode(data, static_cast<std::size_t>(dataLen));
    }
    // Owns the inflated buffer, so it is freed on every return below, failures included.
    const std::unique_ptr<unsigned char, FreeDeleter> owner(unwrapped);
    if (unwrapped == nullptr || unwrappedLen < 1) {
        log("Image: cannot unpack %s", resourceName());
        return false;
    }
    return decode(unwrapped, static_cast<std::size_t>(unwrappedLen));
}

// The unnamed int is ignored: raw pixels are always taken as RGBA8888 at 4 bytes each.
bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int,
                            bool preMulti) {
    DecodedImage decoded;
    if (data == nullptr || !decoded.allocate(width, height, 4, PixelFormat::RGBA8888)) {
        log("Image: raw pixels of %d x %d refused", width, height);
        return false;
    }
    // The input must cover width × height × 4 bytes (a 2 × 2 picture needs 16); extra bytes are
    // ignored.
    if (dataLen < 0 || static_cast<std::size_t>(dataLen) < decoded.size) {
        log("Image: %zd bytes of raw pixels do not cover %d x %d", dataLen, width, height);
        // allocate succeeded above, so its buffer is freed before the early return.
        decoded.release();
        return false;
    }
    std::memcpy(decoded.data, data, decoded.size);
    decoded.premultiplied = preMulti;
    adopt(decoded);
    return true;
}

bool Image::decode(const unsigned char* bytes, std::size_t size) {
    const FormatEntry* entry = detectFormat(bytes, size);
    if (entry == nullptr) {
        // UNKNOWN stands unless initWithTGAData succeeds and sets TGA.
        _fileType = Format::UNKNOWN;
        return decodeAsTga(bytes, size);
    }
    return readAs(entry->format, entry->name, entry->read, bytes, size);
}

bool Image::readAs(Format format, const char* formatName, DecodedImageReader read, const unsigned char* bytes,
                   std::size_t size) {
    if (bytes == nullptr || size == 0) {
        log("Image: no bytes in %s", resourceName());
        return false;
    }
    // Set before reading, so it names the format tried even when the read fails.
    _fileType = format;
    DecodedImage decoded;
    if (!read(bytes, size, decoded)) {
        // The ": " separator is added only when the reader wrote a reason.
        log("Image: cannot decode %s as %s%s%s", resourceName(), formatName,
            decoded.failure[0] != 0 ? ": " : "", decoded.failure);
        return false;
    }
    adopt(decoded);
    return true;
}

bool Image::decodeAsTga(const unsigned char* bytes, std::size_t size) {
    const std::unique_ptr<sImageTGA> tga = tgaLoadBuffer(bytes, size);
    switch (tga->status) {
    case TgaStatus::Decoded:
        return initWithTGAData(tga.get());
    case TgaStatus::ColourMapped:
        log("Image: %s is a colour-mapped TGA, which is not supported", resourceName());
        return false;
    case TgaStatus::PixelsUnreadable:
        log("Image: cannot decode %s as TGA: the pixel data falls short", resourceName());
        return false;
    // Any other status means the bytes are not TGA either, so no format is known for them.
    default:
        log("Image: %s is in no known image format", resourceName());
        return false;
    }
}

bool Image::initWithTGAData(sImageTGA* tgaData) {
    if (tgaData == nullptr || tgaData->status != TgaStatus::Decoded || tgaData->pixels.data == nullptr) {
        log("Image: %s holds no decoded TGA", resourceName());
        return false;
    }
    // TGA pixels are always taken as straight, not premultiplied, alpha.
    tgaData->pixels.premultiplied = false;
    // adopt takes the buffer and empties tgaData->pixels.
    adopt(tgaData->pixels);
    _fileType = Format::TGA;
    return true;
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    // These entry points skip detection and force one reader, with its name used in the failure
    // line.
    return readAs(Format::PVR, "PVR", readPvr, data, lengthOf(dataLen));
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    return readAs(Format::PVR, "PVR version 2", readPvrV2, data, lengthOf(dataLen));
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    return readAs(Format::PVR, "PVR version 3", readPvrV3, data, lengthOf(dataLen));
}

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    return readAs(Format::ETC, "ETC", readPkm, data, lengthOf(dataLen));
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    return readAs(Format::S3TC, "S3TC", readDds, data, lengthOf(dataLen));
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    return readAs(Format::ATITC, "ATITC", readKtx, data, lengthOf(dataLen));
}

void Image::adopt(DecodedImage& decoded) {
    // The earlier pixels are freed before the new buffer is taken over.
    std::free(_data);
    _data = decoded.data;
    _dataLen = static_cast<ssize_t>(decoded.size);
    _width = decoded.width;
    _height = decoded.height;
    _renderFormat = decoded.format;
    _hasPremultipliedAlpha = decoded.premultiplied;
    _numberOfMipmaps = decoded.mipmapCount;
    std::copy(std::begin(decoded.mipmaps), std::end(decoded.mipmaps), std::begin(_mipmaps));
    // Clearing decoded leaves its holder with no buffer to free a second time.
    decoded = DecodedImage{};
}

const char* Image::resourceName() const {
    // The name used in log lines: the file path, or "image data" when none was set.
    return _filePath.empty() ? "image data" : _filePath.c_str();
}

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    if (_data == nullptr ||
        (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888)) {
        log("Image: cannot save %s: only RGBA8888 and RGB888 pictures are saved", filename.c_str());
        return false;
    }
    const bool png = endsWithPng(filename);
    // Alpha is written only to a .png, only when the picture has it and isToRGB is false; JPEG
    // always gets 3 channels.
    const bool withAlpha = png && hasAlpha() && !isToRGB;
    const auto pixelCount = static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height);
    std::vector<unsigned char> converted;
    if (withAlpha) {
        converted = unpremultipliedCopy(_data, pixelCount);
    } else if (hasAlpha()) {
        converted = rgbCopy(_data, pixelCount);
    }
    // With no conversion made, converted stays empty and the stored pixels go to the encoder as
    // they are.
    const unsigned char* pixels = converted.empty() ? _data : converted.data();
    const std::vector<unsigned char> encoded =
        png ? encodePng(pixels, _width, _height, withAlpha ? 4 : 3) : encodeJpeg(pixels, _width, _height);
    if (encoded.empty()) {
        log("Image: cannot encode %s", filename.c_str());
        return false;
    }
    // An empty encoding is refused above; otherwise the result of writeFileAtomically is returned.
    return writeFileAtomically(filename, encoded.data(), encoded.size());
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    // Forwards the setting to the PVR version 2 reader, where it applies to later reads.
    setPvrV2Premultiplied(haveAlphaPremultiplied);
}

} // namespace kovra
