// TGA files: uncompressed true-colour and grey, and run-length-encoded true-colour.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kovra {

enum class TgaStatus : int32_t {
    Decoded = 0,
    PixelsUnreadable = 2, // pixel data missing, cut short or overrunning the picture
    ColourMapped = 3,     // not read
    HeaderOrMemory = 4,   // header cut short, or no memory for the pixels
    UnsupportedType = 5,  // a type other than 2, 3 and 10, or a depth the type does not take
};

// One TGA file as read: its header fields and pixels in the image's layout (rows top first,
// RGB(A) byte order, 16-bit pixels as RGB5A1).
struct sImageTGA {
    sImageTGA() = default;
    sImageTGA(const sImageTGA&) = delete;
    sImageTGA& operator=(const sImageTGA&) = delete;
    ~sImageTGA() { pixels.release(); }

    TgaStatus status = TgaStatus::HeaderOrMemory;
    uint8_t type = 0;
    uint8_t pixelDepth = 0; // bits
    int width = 0;
    int height = 0;
    bool flipped = false;       // rows stored bottom first, as bit 5 of the descriptor clear says
    bool alphaBit = false;      // 16-bit pixels: the top bit is alpha (one attribute bit)
    std::size_t dataOffset = 0; // first pixel byte, past the identification field and colour map
    DecodedImage pixels;        // released with the record unless an image takes it
};

// Reads the whole file; null when there are no bytes.
std::unique_ptr<sImageTGA> tgaLoadBuffer(const unsigned char* bytes, std::size_t size);
// The header fields; false with the status set when the file cannot be read.
bool tgaLoadHeader(const unsigned char* bytes, std::size_t size, sImageTGA* info);
// The pixels after the header: copied (types 2 and 3) or run-length decoded (type 10), never more
// than the picture holds; false with status PixelsUnreadable when the data falls short.
bool tgaLoadImageData(const unsigned char* bytes, std::size_t size, sImageTGA* info);
// Reverses the rows and clears the flipped flag.
void tgaFlipImage(sImageTGA* info);

} // namespace kovra
