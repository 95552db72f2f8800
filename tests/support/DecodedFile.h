// An image file decoded from memory through Image, with the fields tests look at.
#pragma once

#include "engine/platform/Image.h"

#include <vector>

namespace kovra::test {

struct DecodedFile {
    bool ok = false;
    Image::Format fileType = Image::Format::UNKNOWN;
    PixelFormat format = PixelFormat::NONE;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    bool alpha = false;
    std::vector<unsigned char> pixels; // whatever the image holds, even after a failure
};

inline DecodedFile decodeFile(const std::vector<unsigned char>& bytes) {
    Image image;
    DecodedFile decoded;
    decoded.ok = image.initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()));
    decoded.fileType = image.getFileType();
    decoded.format = image.getRenderFormat();
    decoded.width = image.getWidth();
    decoded.height = image.getHeight();
    decoded.premultiplied = image.isPremultipliedAlpha();
    decoded.alpha = image.hasAlpha();
    if (image.getData() != nullptr) {
        decoded.pixels.assign(image.getData(), image.getData() + image.getDataLen());
    }
    return decoded;
}

} // namespace kovra::test
