// Image: the bytes of an image file decoded into pixels for a texture, and pictures saved as PNG or
// JPEG.
#pragma once

#include "engine/core/Ref.h"
#include "engine/platform/PixelFormat.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kovra {

// Most mip levels an image holds.
constexpr int kMaxMipmapLevels = 16;

// Pixels handed from a format reader to the image, in a buffer from malloc that the holder frees.
// Plain data, so that the readers built on setjmp may fill it.
struct DecodedImage {
    // Allocates width × height × bytesPerPixel bytes, refusing sides outside 1 to the largest
    // image side; fills in the size fields and the format.
    bool allocate(int width, int height, int bytesPerPixel, PixelFormat format);
    // Frees the pixels and empties the record.
    void release();
    // Releases the record and keeps why it was refused, for the image's log line; returns false.
    bool refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether `inputSize` bytes pay for `units` (pixels, or bytes a stream unpacks to) at no more
    // than `unitsPerByte` each; refuses the record when they do not.
    bool paidFor(uint64_t units, const char* what, std::size_t inputSize, uint64_t unitsPerByte);

    unsigned char* data = nullptr;
    std::size_t size = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;
    bool premultiplied = false;
    MipmapInfo mipmaps[kMaxMipmapLevels] = {}; // texture containers: slots inside data
    int mipmapCount = 0;
    char failure[160] = {}; // empty unless a reader said why it refused
};

// A format reader: fills `out` from the file's bytes, or refuses them.
using DecodedImageReader = bool (*)(const unsigned char* bytes, std::size_t size, DecodedImage& out);

struct sImageTGA;

// Decoded pixels with their size and render format. The file's format is recognised by its
// leading bytes after any KVZ or gzip wrapper is taken off; PNG, JPEG, TIFF and WebP are decoded
// by their libraries, the texture containers (PVR, PKM, DDS, KTX) by the engine, and anything not
// recognised is tried as TGA. Containers keep their mip levels in the slots, as stored where the GPU
// takes the format and decoded in software where it does not. RGBA pixels from PNG, TIFF and WebP
// come out premultiplied by alpha. Every failure returns false with one log line naming the file;
// a failed image keeps the fields set before the failure and is not meant to be used. One thread at
// a time.
class Image : public Ref {
public:
    // The file formats; the numbers are part of the engine's interface.
    enum class Format : int32_t {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        UNKNOWN = 10,
    };

    static constexpr int kMaxMipmaps = kMaxMipmapLevels;

    Image() = default;
    ~Image() override;

    // Resolves the name through the search paths, keeps the result as the file path and decodes
    // the file.
    bool initWithImageFile(const std::string& path);
    // The same for an absolute path, which is read without a search (for loader threads).
    bool initWithImageFileThreadSafe(const std::string& fullPath);
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Copies width × height RGBA8888 pixels; dataLen must cover them. bitsPerComponent is not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    // The texture-container readers, for bytes that are not wrapped, without detection. PVR reads
    // version 2 or 3 by the header.
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    // Takes the pixels of a record that tgaLoadBuffer decoded, leaving it empty; false for a record
    // that did not decode.
    bool initWithTGAData(sImageTGA* tgaData);

    // Saves RGBA8888 or RGB888 pixels: PNG when the name ends in ".png" (any case), JPEG at the
    // highest quality otherwise. Alpha is written only to a PNG with isToRGB false, and then
    // straight: the pixels are taken as premultiplied, as render targets produce them. The file
    // is replaced atomically.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool isPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    bool hasAlpha() const { return pixelFormatTraits(_renderFormat).alpha; }
    bool isCompressed() const { return pixelFormatTraits(_renderFormat).compressed; }

    // Whether PVR version 2 files count as premultiplied; false until set.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

private:
    // Reads a resolved path and decodes it.
    bool initWithFullPath(const std::string& fullPath);
    // Detects the format of unwrapped bytes and runs its reader.
    bool decode(const unsigned char* bytes, std::size_t size);
    // Runs one reader on unwrapped bytes as the given format, logging why it refused.
    bool readAs(Format format, const char* formatName, DecodedImageReader read, const unsigned char* bytes,
                std::size_t size);
    // Reads unrecognised bytes as TGA.
    bool decodeAsTga(const unsigned char* bytes, std::size_t size);
    // Takes the reader's pixels in place of the current ones.
    void adopt(DecodedImage& decoded);
    // The file path, or a stand-in for data that came from memory.
    const char* resourceName() const;

    unsigned char* _data = nullptr; // from malloc
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    MipmapInfo _mipmaps[kMaxMipmaps];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
};

} // namespace kovra
