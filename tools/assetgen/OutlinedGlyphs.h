// Glyphs of a TrueType face rendered with FreeType as drawn and dilated by a round outline, both in
// one box around the pen position, so that a face can be laid exactly on its outline.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kovra::assetgen {

// Antialiased coverage, 0 to 255, rows top down, in the box of the dilated glyph; a blank glyph has
// an empty box.
struct OutlinedGlyph {
    int left = 0; // from the pen to the box's first column
    int top = 0;  // from the baseline up to the box's first row
    int width = 0;
    int height = 0;
    std::vector<uint8_t> face;
    std::vector<uint8_t> dilated; // the face and its outline
    float advance = 0.0f;         // pixels

    // Both 0 to 1.
    float faceAt(int x, int y) const { return coverage(face, x, y); }
    float dilatedAt(int x, int y) const { return coverage(dilated, x, y); }

private:
    float coverage(const std::vector<uint8_t>& plane, int x, int y) const {
        return static_cast<float>(plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x)]) /
               255.0f;
    }
};

class OutlinedGlyphs {
public:
    // Null, with a log line naming the face, when it cannot be read.
    static std::unique_ptr<OutlinedGlyphs> open(const std::string& facePath);
    ~OutlinedGlyphs();
    OutlinedGlyphs(const OutlinedGlyphs&) = delete;
    OutlinedGlyphs& operator=(const OutlinedGlyphs&) = delete;

    // Both in pixels, fractions allowed; false, with a log line, when the face refuses the size.
    bool setSize(float emPixels, float outlinePixels);
    // How far the face's lines reach below the baseline at the size, in pixels.
    float descender() const;

    // Nothing, with a log line, for a code point the face lacks or cannot render.
    std::optional<OutlinedGlyph> render(char32_t code) const;

private:
    OutlinedGlyphs() = default;

    std::string _facePath;
    FT_LibraryRec_* _library = nullptr;
    FT_FaceRec_* _face = nullptr;
    float _outline = 0.0f; // pixels
};

} // namespace kovra::assetgen
