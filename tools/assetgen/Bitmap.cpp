// The premultiplied float canvas, its area resampling and its PNG encoding.
#include "tools/assetgen/Bitmap.h"

#include "engine/core/Log.h"
#include "engine/platform/Image.h"
#include "engine/platform/ImageWriter.h"

#include <algorithm>
#include <cmath>

namespace kovra::assetgen {
namespace {

// Clamps to 0–1, then rounds to the nearest byte: 0.5 becomes 127.5, which becomes 128.
uint8_t toByte(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// For each target index along one axis: the source indices it covers and their weights (summing
// to one).
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// Expects targetSize > 0. Example with 5 source pixels to 2: the ratio is 2.5, and target 0 covers
// source 0 to 2.5, so it takes sources 0, 1 and 2 with overlaps 1, 1 and 0.5 over 2.5, giving
// weights 0.4, 0.4 and 0.2. Target 1 starts at source 2 and gets 0.2, 0.4 and 0.4. When upscaling,
// each target lies inside one source pixel and gets a single weight of 1. Capping end at
// sourceSize keeps floating rounding from adding a tap past the last pixel.
std::vector<Tap> areaTaps(int sourceSize, int targetSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(targetSize));
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    for (int target = 0; target < targetSize; ++target) {
        const double begin = target * ratio;
        const double end = std::min<double>(sourceSize, (target + 1) * ratio);
        Tap& tap = taps[static_cast<std::size_t>(target)];
        tap.first = static_cast<int>(std::floor(begin));
        for (int source = tap.first; source < end; ++source) {
            const double overlap = std::min<double>(end, source + 1) - std::max<double>(begin, source);
            tap.weights.push_back(static_cast<float>(overlap / (end - begin)));
        }
    }
    return taps;
}

} // namespace

// Negative sizes become 0. Four floats per pixel, all zero, which is transparent black in
// premultiplied form.
Bitmap::Bitmap(int width, int height)
    : _width(std::max(width, 0)), _height(std::max(height, 0)),
      _pixels(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4, 0.0f) {}

// Undoes the premultiplication. Pixels outside the canvas, and pixels with zero alpha, where the
// division would be 0/0, both come back as transparent black.
Rgba Bitmap::colourAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    const float* p = pixel(x, y);
    if (p[3] <= 0.0f) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// Takes a straight colour and premultiplies it by alpha × coverage before the source-over step.
// Example: red at alpha 0.5 over opaque blue gives (0.5, 0, 0.5, 1).
void Bitmap::blend(int x, int y, const Rgba& colour, float coverage) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return;
    }
    const float alpha = std::clamp(colour.a * coverage, 0.0f, 1.0f);
    if (alpha <= 0.0f) {
        return;
    }
    float* p = pixel(x, y);
    const float keep = 1.0f - alpha;
    p[0] = colour.r * alpha + p[0] * keep;
    p[1] = colour.g * alpha + p[1] * keep;
    p[2] = colour.b * alpha + p[2] * keep;
    p[3] = alpha + p[3] * keep;
}

// Clips the source rectangle to the canvas, so blendPremultiplied, which has no bounds check, only
// sees pixels inside it. column − x and row − y index the source.
void Bitmap::draw(const Bitmap& source, int x, int y, float opacity) {
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    const int right = std::min(_width, x + source._width);
    const int bottom = std::min(_height, y + source._height);
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            blendPremultiplied(column, row, source.pixel(column - x, row - y), opacity);
        }
    }
}

void Bitmap::blendPremultiplied(int x, int y, const float* premultiplied, float opacity) {
    // Opacity scales all four premultiplied channels, and the colour ones below too, so a faded
    // source stays correctly premultiplied.
    const float alpha = premultiplied[3] * opacity;
    if (alpha <= 0.0f) {
        return;
    }
    float* p = pixel(x, y);
    const float keep = 1.0f - alpha;
    for (int channel = 0; channel < 3; ++channel) {
        p[channel] = premultiplied[channel] * opacity + p[channel] * keep;
    }
    p[3] = alpha + p[3] * keep;
}

// Overwrites every pixel rather than blending, storing the colour premultiplied by its alpha.
void Bitmap::clear(const Rgba& colour) {
    for (std::size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i] = colour.r * colour.a;
        _pixels[i + 1] = colour.g * colour.a;
        _pixels[i + 2] = colour.b * colour.a;
        _pixels[i + 3] = colour.a;
    }
}

Bitmap Bitmap::flippedHorizontally() const {
    Bitmap flipped(_width, _height);
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            std::copy_n(pixel(x, y), 4, flipped.pixel(_width - 1 - x, y));
        }
    }
    return flipped;
}

// The rectangle is clamped to the canvas, and right and bottom never drop below left and top, so a
// rectangle outside the canvas gives an empty bitmap. Example: x = −10 with width 30 on a 20 px
// canvas keeps columns 0 to 19.
Bitmap Bitmap::cropped(int x, int y, int width, int height) const {
    const int left = std::clamp(x, 0, _width);
    const int top = std::clamp(y, 0, _height);
    const int right = std::clamp(x + width, left, _width);
    const int bottom = std::clamp(y + height, top, _height);
    Bitmap part(right - left, bottom - top);
    for (int row = top; row < bottom; ++row) {
        std::copy_n(pixel(left, row), static_cast<std::size_t>(right - left) * 4, part.pixel(0, row - top));
    }
    return part;
}

Bitmap::Bounds Bitmap::opaqueBounds(float threshold) const {
    // Starts with an inverted box. If no alpha is strictly above the threshold, right stays −1 and
    // the default Bounds is returned.
    int left = _width;
    int top = _height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            if (pixel(x, y)[3] > threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

std::vector<uint8_t> Bitmap::toStraightRgba8() const {
    std::vector<uint8_t> bytes(_pixels.size());
    for (std::size_t i = 0; i < _pixels.size(); i += 4) {
        // The clamped alpha is used as the divisor, and toByte clamps each result, so overshooting
        // premultiplied values cannot wrap.
        const float alpha = std::clamp(_pixels[i + 3], 0.0f, 1.0f);
        const uint8_t alphaByte = toByte(alpha);
        bytes[i + 3] = alphaByte;
        // A zero alpha byte means alpha is below about 0.5/255. Skipping such pixels also avoids
        // dividing by a near-zero alpha.
        if (alphaByte == 0) {
            continue; // transparent pixels stay black so the PNG compresses and nothing bleeds
        }
        for (int channel = 0; channel < 3; ++channel) {
            bytes[i + static_cast<std::size_t>(channel)] =
                toByte(_pixels[i + static_cast<std::size_t>(channel)] / alpha);
        }
    }
    return bytes;
}

std::vector<unsigned char> Bitmap::encodePng() const {
    // An empty result is what writePng treats as an encoding failure.
    if (empty()) {
        return {};
    }
    const std::vector<uint8_t> bytes = toStraightRgba8();
    return kovra::encodePng(bytes.data(), _width, _height, 4);
}

// Rounds to the nearest pixel but never below 1: 1040 at 0.25 gives 260, and 3 at 0.1 rounds to 0
// and then becomes 1.
int scaledSide(int side, float scale) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(side) * scale)));
}

// Works separably: columns first, into a canvas as wide as the target and as tall as the source,
// then rows. The new bitmaps start at zero, so += adds up the weighted taps. Averaging
// premultiplied values keeps the colour of transparent pixels from darkening soft edges. The same
// size returns an unchanged copy.
Bitmap resampled(const Bitmap& source, int width, int height) {
    if (source.empty() || width <= 0 || height <= 0) {
        return {};
    }
    if (width == source.width() && height == source.height()) {
        return source;
    }
    const std::vector<Tap> columns = areaTaps(source.width(), width);
    const std::vector<Tap> rows = areaTaps(source.height(), height);
    Bitmap across(width, source.height());
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const Tap& tap = columns[static_cast<std::size_t>(x)];
            float* out = across.pixel(x, y);
            for (std::size_t i = 0; i < tap.weights.size(); ++i) {
                const float* in = source.pixel(tap.first + static_cast<int>(i), y);
                for (int channel = 0; channel < 4; ++channel) {
                    out[channel] += in[channel] * tap.weights[i];
                }
            }
        }
    }
    Bitmap result(width, height);
    for (int y = 0; y < height; ++y) {
        const Tap& tap = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            float* out = result.pixel(x, y);
            for (std::size_t i = 0; i < tap.weights.size(); ++i) {
                const float* in = across.pixel(x, tap.first + static_cast<int>(i));
                for (int channel = 0; channel < 4; ++channel) {
                    out[channel] += in[channel] * tap.weights[i];
                }
            }
        }
    }
    return result;
}

Bitmap scaled(const Bitmap& source, float scale) {
    if (source.empty()) {
        return {};
    }
    return resampled(source, scaledSide(source.width(), scale), scaledSide(source.height(), scale));
}

Bitmap loadPngBitmap(const std::string& path) {
    Image image;
    // Accepts only RGBA8888 data; anything else is logged and gives an empty bitmap.
    if (!image.initWithImageFileThreadSafe(path) || image.getRenderFormat() != PixelFormat::RGBA8888) {
        log("assetgen: cannot read the image %s", path.c_str());
        return {};
    }
    Bitmap bitmap(image.getWidth(), image.getHeight());
    const unsigned char* bytes = image.getData();
    const bool premultiplied = image.isPremultipliedAlpha();
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const unsigned char* in =
                bytes + (static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width()) +
                         static_cast<std::size_t>(x)) *
                            4;
            const float alpha = static_cast<float>(in[3]) / 255.0f;
            float* out = bitmap.pixel(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                const float value = static_cast<float>(in[channel]) / 255.0f;
                // Images that are already premultiplied are taken as they are; otherwise each
                // channel is multiplied by alpha to match the canvas.
                out[channel] = premultiplied ? value : value * alpha;
            }
            out[3] = alpha;
        }
    }
    return bitmap;
}

} // namespace kovra::assetgen
