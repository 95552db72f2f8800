// What every decoded image must hold, checked by the image fuzz targets: the bytes its size and
// format need, and mip levels lying one after another inside the data, each as long as its halved
// sides need. A broken promise aborts, which libFuzzer reports.
#pragma once

#include "engine/core/Configuration.h"
#include "engine/platform/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kovra::fuzz {

inline void require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

inline void checkDecodedImage(const Image& image) {
    const PixelFormat format = image.getRenderFormat();
    require(image.getData() != nullptr && image.getDataLen() > 0);
    if (image.getNumberOfMipmaps() == 0) {
        require(image.getDataLen() == levelByteCount(format, image.getWidth(), image.getHeight()));
        return;
    }
    require(image.getNumberOfMipmaps() <= Image::kMaxMipmaps);
    int64_t offset = 0;
    for (int i = 0, width = image.getWidth(), height = image.getHeight(); i < image.getNumberOfMipmaps();
         ++i) {
        const MipmapInfo& level = image.getMipmaps()[i];
        require(level.address == image.getData() + offset);
        require(level.len == levelByteCount(format, width, height));
        offset += level.len;
        width = nextLevelSide(width);
        height = nextLevelSide(height);
    }
    require(offset == image.getDataLen());
}

// The GPU taking every compressed format, or none (decoding in software).
inline void reportGpu(bool takesCompressedFormats) {
    GPUInfo info;
    info.maxTextureSize = 4096;
    if (takesCompressedFormats) {
        info.extensions = "GL_IMG_texture_compression_pvrtc GL_OES_compressed_ETC1_RGB8_texture "
                          "GL_EXT_texture_compression_s3tc GL_AMD_compressed_ATC_texture";
    }
    Configuration::getInstance()->gatherGPUInfo(info);
}

// Runs one container reader on the input both with and without GPU support.
inline void fuzzContainerReader(const uint8_t* data, std::size_t size,
                                bool (Image::*read)(const unsigned char*, ssize_t)) {
    for (const bool takesCompressedFormats : {true, false}) {
        reportGpu(takesCompressedFormats);
        Image image;
        if ((image.*read)(data, static_cast<ssize_t>(size))) {
            checkDecodedImage(image);
        }
    }
}

} // namespace kovra::fuzz
