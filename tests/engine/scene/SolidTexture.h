// A texture of one colour, for tests of nodes that draw cells of a texture.
#pragma once

#include "engine/math/Color.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"

#include <cstddef>
#include <vector>

namespace kovra::test {

// Autoreleased; null when the texture can't be made. Premultiplied or not as asked, so that the node
// picks its blend function from it.
inline Texture2D* makeSolidTexture(int width, int height, Color4B colour, bool premultiplied = true) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    }
    auto* image = new Image();
    auto* texture = new Texture2D();
    const bool made = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width,
                                             height, 8, premultiplied) &&
                      texture->initWithImage(image, PixelFormat::RGBA8888);
    image->release();
    if (!made) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

} // namespace kovra::test
