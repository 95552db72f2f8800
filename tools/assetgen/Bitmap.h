// The generator's drawing surface: premultiplied float pixels that shapes are blended into, scaled
// down for each resolution folder, and written as straight-alpha 8-bit PNGs (the engine
// premultiplies on load).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovra::assetgen {

// A straight (not premultiplied) colour, components 0 to 1.
struct Rgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    // 0xRRGGBB.
    static constexpr Rgba hex(uint32_t rgb, float alpha = 1.0f) {
        return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                alpha};
    }
    static constexpr Rgba grey(float level, float alpha = 1.0f) { return {level, level, level, alpha}; }

    constexpr Rgba withAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Straight interpolation towards the other colour: t = 0 gives this one.
    constexpr Rgba mix(const Rgba& other, float t) const {
        return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, a + (other.a - a) * t};
    }
    constexpr Rgba darker(float amount) const { return mix(Rgba{0.0f, 0.0f, 0.0f, a}, amount); }
    constexpr Rgba lighter(float amount) const { return mix(Rgba{1.0f, 1.0f, 1.0f, a}, amount); }
};

class Bitmap {
public:
    Bitmap() = default;
    // Transparent.
    Bitmap(int width, int height);

    int width() const { return _width; }
    int height() const { return _height; }
    bool empty() const { return _width == 0 || _height == 0; }

    // Premultiplied r, g, b, a of a pixel inside the bitmap.
    float* pixel(int x, int y) { return &_pixels[index(x, y)]; }
    const float* pixel(int x, int y) const { return &_pixels[index(x, y)]; }
    // The straight colour of a pixel; transparent black outside the bitmap.
    Rgba colourAt(int x, int y) const;

    // Source-over of a straight colour whose alpha is further multiplied by the coverage (0 to 1).
    void blend(int x, int y, const Rgba& colour, float coverage);
    // Source-over of a premultiplied r, g, b, a scaled by the opacity, at a pixel inside the bitmap.
    void blendPremultiplied(int x, int y, const float* premultiplied, float opacity);
    // Source-over of another bitmap with its top-left corner at (x, y); parts outside are cut.
    void draw(const Bitmap& source, int x, int y, float opacity = 1.0f);
    // Replaces every pixel.
    void clear(const Rgba& colour);

    Bitmap flippedHorizontally() const;
    // The part inside the rectangle, cut to the bitmap.
    Bitmap cropped(int x, int y, int width, int height) const;
    // The smallest rectangle holding every pixel with alpha above the threshold; all zero when
    // none does.
    struct Bounds {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    Bounds opaqueBounds(float threshold = 1.0f / 255.0f) const;

    // Straight-alpha RGBA bytes, rows top down.
    std::vector<uint8_t> toStraightRgba8() const;
    // The pixels as an 8-bit RGBA PNG with straight alpha; empty when encoding fails.
    std::vector<unsigned char> encodePng() const;

private:
    std::size_t index(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) +
                static_cast<std::size_t>(x)) *
               4;
    }

    int _width = 0;
    int _height = 0;
    std::vector<float> _pixels;
};

// The bitmap resampled to the given size by averaging the area each target pixel covers, in
// premultiplied space so that edges keep their colour.
Bitmap resampled(const Bitmap& source, int width, int height);
// Resampled by the scale: each side becomes round(side * scale), at least one pixel.
Bitmap scaled(const Bitmap& source, float scale);
int scaledSide(int side, float scale);

// A PNG file read back (through the engine's decoder); empty, with a log line, when it cannot be.
Bitmap loadPngBitmap(const std::string& path);

} // namespace kovra::assetgen
