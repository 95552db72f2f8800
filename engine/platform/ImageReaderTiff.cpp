// TIFF decoding through libtiff, from memory.
#include "engine/platform/ImageReaderTiff.h"

#include "engine/core/Limits.h"
#include "engine/platform/TiffLibrary.h"

#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kovra {
namespace {

// libtiff packs each pixel as A << 24 | B << 16 | G << 8 | R, which is R, G, B, A in memory only here.
static_assert(std::endian::native == std::endian::little, "TIFF pixels are taken as RGBA bytes");

// The memory that libtiff reads as its file.
struct TiffSource {
    const unsigned char* bytes;
    toff_t size;
    toff_t offset;
};

TiffSource& sourceOf(thandle_t handle) {
    return *static_cast<TiffSource*>(handle);
}

// A read that would pass the end reads nothing.
tmsize_t readSource(thandle_t handle, void* buffer, tmsize_t size) {
    TiffSource& source = sourceOf(handle);
    if (size <= 0 || static_cast<toff_t>(size) > source.size - source.offset) {
        return 0;
    }
    std::memcpy(buffer, source.bytes + source.offset, static_cast<std::size_t>(size));
    source.offset += static_cast<toff_t>(size);
    return size;
}

tmsize_t writeSource(thandle_t, void*, tmsize_t) {
    return 0;
}

// From the start or the current place, a position at or past the end fails; from the end, any
// position that is not before the start is taken.
toff_t seekSource(thandle_t handle, toff_t offset, int whence) {
    TiffSource& source = sourceOf(handle);
    const auto delta = static_cast<int64_t>(offset);
    const auto size = static_cast<int64_t>(source.size);
    int64_t position = -1;
    switch (whence) {
    case SEEK_SET:
        position = delta < size ? delta : -1;
        break;
    case SEEK_CUR:
        position = static_cast<int64_t>(source.offset) + delta;
        position = position < size ? position : -1;
        break;
    case SEEK_END:
        position = size + delta;
        break;
    default:
        break;
    }
    if (position < 0) {
        return static_cast<toff_t>(-1);
    }
    source.offset = static_cast<toff_t>(position);
    return source.offset;
}

int closeSource(thandle_t) {
    return 0;
}

toff_t sizeOfSource(thandle_t handle) {
    return sourceOf(handle).size;
}

// The data is already in memory: libtiff reads it as a mapped file, in place, which tiled images
// need (read-only; libtiff never writes into a mapping it opened for reading).
int mapSource(thandle_t handle, void** base, toff_t* size) {
    const TiffSource& source = sourceOf(handle);
    *base = const_cast<unsigned char*>(source.bytes);
    *size = source.size;
    return 1;
}

void unmapSource(thandle_t, void*, toff_t) {}

// Messages are dropped here: the image reports one failure of its own.
int onTiffMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

TIFF* openSource(const TiffFunctions& tiff, TiffSource& source) {
    TIFFOpenOptions* options = tiff.TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        return nullptr;
    }
    tiff.TIFFOpenOptionsSetErrorHandlerExtR(options, onTiffMessage, nullptr);
    tiff.TIFFOpenOptionsSetWarningHandlerExtR(options, onTiffMessage, nullptr);
    tiff.TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(limits::kMaxInflatedSize));
    TIFF* opened = tiff.TIFFClientOpenExt("file.tif", "r", &source, readSource, writeSource, seekSource,
                                          closeSource, sizeOfSource, mapSource, unmapSource, options);
    tiff.TIFFOpenOptionsFree(options);
    return opened;
}

bool readFirstImage(const TiffFunctions& tiff, TIFF* image, std::size_t fileSize, DecodedImage& out) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (tiff.TIFFGetField(image, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        tiff.TIFFGetField(image, TIFFTAG_IMAGELENGTH, &height) != 1 || width > limits::kMaxImageSide ||
        height > limits::kMaxImageSide) {
        return false;
    }
    if (!out.paidFor(static_cast<uint64_t>(width) * height, "pixels", fileSize,
                     limits::kMaxTiffPixelsPerByte) ||
        !out.allocate(static_cast<int>(width), static_cast<int>(height), 4, PixelFormat::RGBA8888)) {
        return false;
    }
    auto* raster = reinterpret_cast<uint32_t*>(out.data);
    // Stop at the first damaged strip: going on would report success over pixels never written.
    if (tiff.TIFFReadRGBAImageOriented(image, width, height, raster, ORIENTATION_TOPLEFT, 1) != 1) {
        out.release();
        return false;
    }
    // libtiff premultiplies unassociated alpha and gives opaque images alpha 255.
    out.premultiplied = true;
    return true;
}

} // namespace

bool readTiff(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    const TiffFunctions* tiff = TiffLibrary::load();
    if (tiff == nullptr) {
        return false;
    }
    TiffSource source{bytes, size, 0};
    TIFF* image = openSource(*tiff, source);
    if (image == nullptr) {
        return false;
    }
    const bool read = readFirstImage(*tiff, image, size, out);
    tiff->TIFFClose(image);
    return read;
}

} // namespace kovra
