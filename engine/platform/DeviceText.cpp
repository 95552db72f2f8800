// System-font text: lines measured and wrapped with the face's advances and kerning, then drawn
// glyph by glyph (the stroke first, the fill over it) into a zeroed, premultiplied RGBA bitmap.
#include "engine/platform/DeviceText.h"

#include "engine/core/Configuration.h"
#include "engine/core/ConvertUTF.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/math/Saturate.h"
#include "engine/platform/Device.h"
#include "engine/platform/SystemFont.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kovra {
namespace {

// The sizes handed out are 16-bit on the phone platform; larger text was garbled there.
constexpr uint64_t kMaxBitmapSide = 32767;

// Code points [begin, end) of one drawn line and their width in 26.6 fixed point.
struct TextLine {
    std::size_t begin;
    std::size_t end;
    long width;
};

bool isControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

bool isBreakingSpace(char32_t code) {
    return code == U' ' || code == U'\u3000';
}

bool decodeUTF8(const std::string& text, std::u32string& codes) {
    codes.assign(text.size(), U'\0');
    const ConversionStatus status = ConvertUTF8toUTF32(text, codes);
    codes.resize(status.written);
    return status.result == ConversionResult::conversionOK;
}

// The text's code points with the advance of each and the kerning before each, summed up so that
// the width of any run is a difference of two sums.
class MeasuredText {
public:
    MeasuredText(std::u32string codes, const SystemFont& font) : _codes(std::move(codes)) {
        const std::size_t count = _codes.size();
        _advanceSums.assign(count + 1, 0);
        _kerningSums.assign(count + 1, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const char32_t code = _codes[i];
            _advanceSums[i + 1] = _advanceSums[i] + (isControl(code) ? 0 : font.getAdvance(code));
            const bool kerned = i > 0 && !isControl(code) && !isControl(_codes[i - 1]);
            _kerningSums[i + 1] = _kerningSums[i] + (kerned ? font.getKerning(_codes[i - 1], code) : 0);
        }
    }

    const std::u32string& codes() const { return _codes; }
    long advance(std::size_t i) const { return _advanceSums[i + 1] - _advanceSums[i]; }
    long kerningBefore(std::size_t i) const { return _kerningSums[i + 1] - _kerningSums[i]; }

    // The kerning before the run's first code point belongs to the line before it.
    long width(std::size_t begin, std::size_t end) const {
        if (end <= begin) {
            return 0;
        }
        return (_advanceSums[end] - _advanceSums[begin]) + (_kerningSums[end] - _kerningSums[begin + 1]);
    }

    std::vector<TextLine> wrap(long maxWidth) const {
        std::vector<TextLine> lines;
        for (std::size_t begin = 0; begin < _codes.size();) {
            std::size_t end = _codes.find(U'\n', begin);
            end = end == std::u32string::npos ? _codes.size() : end;
            wrapParagraph(begin, end, maxWidth, lines);
            begin = end + 1;
        }
        return lines;
    }

private:
    // Greedy: as many words as fit; the spaces where a line wraps are dropped; a word wider than the
    // limit alone breaks between letters, at least one letter per line.
    void wrapParagraph(std::size_t begin, std::size_t end, long maxWidth,
                       std::vector<TextLine>& lines) const {
        std::size_t lineStart = begin;
        std::size_t lineEnd = begin; // after the last word placed, trailing spaces not counted
        std::size_t next = begin;
        while (next < end) {
            std::size_t wordBegin = next;
            while (wordBegin < end && isBreakingSpace(_codes[wordBegin])) {
                ++wordBegin;
            }
            std::size_t wordEnd = wordBegin;
            while (wordEnd < end && !isBreakingSpace(_codes[wordEnd])) {
                ++wordEnd;
            }
            if (wordBegin == wordEnd) {
                lineEnd = end; // spaces that end the paragraph stay on its last line
                break;
            }
            if (width(lineStart, wordEnd) <= maxWidth) {
                lineEnd = next = wordEnd;
            } else if (lineEnd > lineStart) {
                addLine(lineStart, lineEnd, lines);
                lineStart = lineEnd = next = wordBegin;
            } else {
                std::size_t cut = lineStart + 1;
                while (cut < wordEnd && width(lineStart, cut + 1) <= maxWidth) {
                    ++cut;
                }
                if (cut == wordEnd) {
                    lineEnd = next = cut; // the word's last piece opens the next line
                    continue;
                }
                addLine(lineStart, cut, lines);
                lineStart = lineEnd = next = cut;
            }
        }
        addLine(lineStart, lineEnd, lines);
    }

    void addLine(std::size_t begin, std::size_t end, std::vector<TextLine>& lines) const {
        lines.push_back(TextLine{begin, end, width(begin, end)});
    }

    std::u32string _codes;
    std::vector<long> _advanceSums; // of the code points before index i
    std::vector<long> _kerningSums; // of the kerning before each code point before index i
};

// Whole pixels of the widest line and of all lines.
struct TextExtent {
    uint64_t width = 0;
    uint64_t height = 0;
};

TextExtent measure(const std::vector<TextLine>& lines, const SystemFont& font) {
    long widest = 0;
    for (const TextLine& line : lines) {
        widest = std::max(widest, line.width);
    }
    return TextExtent{static_cast<uint64_t>((widest + 63) / 64),
                      static_cast<uint64_t>(lines.size()) * static_cast<uint64_t>(font.getLineHeight())};
}

// The width lines wrap at, in 26.6: no limit for 0 or less.
long wrapWidth(float constraint) {
    const auto pixels = truncateSaturating<long>(constraint);
    return pixels <= 0 || pixels > LONG_MAX / 64 ? LONG_MAX : pixels * 64;
}

uint64_t largestBitmapSide() {
    const int configured = Configuration::getInstance()->getMaxTextureSize();
    const int side = configured > 0 ? std::min(configured, limits::kMaxImageSide) : limits::kMaxImageSide;
    return std::min(static_cast<uint64_t>(side), kMaxBitmapSide);
}

// A zeroed RGBA bitmap from the C allocator (the data's own), premultiplied, rows from the top.
class TextBitmap {
public:
    TextBitmap(uint64_t width, uint64_t height)
        : _width(static_cast<int>(width)), _height(static_cast<int>(height)),
          _pixels(static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(width * height), 4))) {}
    ~TextBitmap() { std::free(_pixels); }
    TextBitmap(const TextBitmap&) = delete;
    TextBitmap& operator=(const TextBitmap&) = delete;

    bool valid() const { return _pixels != nullptr; }
    int width() const { return _width; }
    int height() const { return _height; }

    // Lays the colour over the pixels through the coverage placed with its pen at (penX, baseline);
    // whatever lies outside the bitmap is left out.
    void blend(const GlyphCoverage& glyph, int penX, int baseline, const Color3B& colour) {
        const int left = penX + glyph.left;
        const int top = baseline - glyph.top;
        const int firstRow = std::max(0, -top);
        const int lastRow = std::min(glyph.height, _height - top);
        const int firstColumn = std::max(0, -left);
        const int lastColumn = std::min(glyph.width, _width - left);
        for (int row = firstRow; row < lastRow; ++row) {
            const unsigned char* coverage = &glyph.pixels[static_cast<std::size_t>(row) * glyph.width];
            unsigned char* pixel = pixelAt(left + firstColumn, top + row);
            for (int column = firstColumn; column < lastColumn; ++column, pixel += 4) {
                blendPixel(pixel, coverage[column], colour);
            }
        }
    }

    // Hands the bytes over to the data.
    Data release() {
        Data data;
        data.fastSet(_pixels, static_cast<ssize_t>(_width) * _height * 4);
        _pixels = nullptr;
        return data;
    }

private:
    unsigned char* pixelAt(int x, int y) const {
        return _pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + x) * 4;
    }

    // Source over with the colour at full alpha; the same rounding for colour and alpha keeps every
    // channel at or below the alpha.
    static void blendPixel(unsigned char* pixel, unsigned int coverage, const Color3B& colour) {
        if (coverage == 0) {
            return;
        }
        const unsigned int rest = 255 - coverage;
        const auto over = [&](unsigned int source, unsigned int target) {
            return static_cast<unsigned char>((source * coverage + target * rest + 127) / 255);
        };
        pixel[0] = over(colour.r, pixel[0]);
        pixel[1] = over(colour.g, pixel[1]);
        pixel[2] = over(colour.b, pixel[2]);
        pixel[3] = over(255, pixel[3]);
    }

    int _width;
    int _height;
    unsigned char* _pixels;
};

// Where the lines go: the top-left of the first line and the width they are aligned in.
struct TextPlacement {
    int left;
    int top;
    long boxWidth;  // 26.6
    int horizontal; // 1 left, 2 right, 3 centre
};

void drawLines(const MeasuredText& text, const std::vector<TextLine>& lines, const SystemFont& font,
               const TextPlacement& placement, float strokeWidth, const Color3B& colour, TextBitmap& bitmap) {
    GlyphCoverage glyph;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const TextLine& line = lines[index];
        long pen = static_cast<long>(placement.left) * 64;
        if (placement.horizontal == 2) {
            pen += placement.boxWidth - line.width;
        } else if (placement.horizontal == 3) {
            pen += (placement.boxWidth - line.width) / 2;
        }
        const long baseline =
            placement.top + static_cast<long>(index) * font.getLineHeight() + font.getAscender();
        for (std::size_t i = line.begin; i < line.end; ++i) {
            if (i > line.begin) {
                pen += text.kerningBefore(i);
            }
            const char32_t code = text.codes()[i];
            if (!isControl(code) && font.renderGlyph(code, strokeWidth, glyph) && !glyph.empty()) {
                bitmap.blend(glyph, static_cast<int>((pen + 32) >> 6), static_cast<int>(baseline), colour);
            }
            pen += text.advance(i);
        }
    }
}

} // namespace

Size _calculateStringSize(const std::string& text, const SystemFont& font, const Size& constrainSize) {
    std::u32string codes;
    if (!decodeUTF8(text, codes)) {
        return Size::ZERO;
    }
    const MeasuredText measured(std::move(codes), font);
    const TextExtent extent = measure(measured.wrap(wrapWidth(constrainSize.width)), font);
    return Size(static_cast<float>(extent.width), static_cast<float>(extent.height));
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    if (text == nullptr) {
        return Data();
    }
    std::u32string codes;
    if (!decodeUTF8(text, codes)) {
        log("Device: system-font text that is not valid UTF-8 is not drawn");
        return Data();
    }
    const std::unique_ptr<SystemFont> font =
        SystemFont::create(textDefinition._fontName, textDefinition._fontSize);
    if (!font) {
        return Data();
    }
    const auto boxWidth = truncateSaturating<uint32_t>(textDefinition._dimensions.width);
    const auto boxHeight = truncateSaturating<uint32_t>(textDefinition._dimensions.height);
    const MeasuredText measured(std::move(codes), *font);
    const std::vector<TextLine> lines = measured.wrap(wrapWidth(static_cast<float>(boxWidth)));
    const TextExtent extent = measure(lines, *font);

    const auto vertical = static_cast<uint8_t>(align) >> 4;
    uint64_t startH = 0;
    if (boxHeight > extent.height && vertical != 1) {
        startH = vertical == 3 ? (boxHeight - extent.height) / 2 : boxHeight - extent.height;
    }
    const uint64_t padding = textDefinition._strokeEnabled
                                 ? truncateSaturating<uint32_t>(std::ceil(textDefinition._strokeSize))
                                 : 0;
    const uint64_t textWidth = std::max<uint64_t>(extent.width, boxWidth);
    const uint64_t textHeight = std::max<uint64_t>(extent.height, boxHeight);
    if (textWidth == 0 || textHeight == 0) {
        return Data();
    }
    const uint64_t bitmapWidth = textWidth + 2 * padding;
    const uint64_t bitmapHeight = textHeight + 2 * padding;
    const uint64_t largest = largestBitmapSide();
    if (bitmapWidth > largest || bitmapHeight > largest) {
        log("Device: text of %llu x %llu pixels is larger than the largest texture side %llu; not drawn",
            static_cast<unsigned long long>(bitmapWidth), static_cast<unsigned long long>(bitmapHeight),
            static_cast<unsigned long long>(largest));
        return Data();
    }
    TextBitmap bitmap(bitmapWidth, bitmapHeight);
    if (!bitmap.valid()) {
        return Data();
    }
    const TextPlacement placement{static_cast<int>(padding), static_cast<int>(padding + startH),
                                  static_cast<long>(textWidth) * 64, static_cast<uint8_t>(align) & 0x0F};
    if (textDefinition._strokeEnabled && textDefinition._strokeSize > 0.0f) {
        drawLines(measured, lines, *font, placement, textDefinition._strokeSize, textDefinition._strokeColor,
                  bitmap);
    }
    drawLines(measured, lines, *font, placement, 0.0f, textDefinition._fontFillColor, bitmap);
    width = bitmap.width();
    height = bitmap.height();
    hasPremultipliedAlpha = true;
    return bitmap.release();
}

} // namespace kovra
