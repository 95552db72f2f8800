// TGA reading: the 18-byte header, raw and run-length pixel data, and row order.
#include "engine/platform/ImageReaderTga.h"

#include "engine/core/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace kovra {
namespace {

// Decodes a TGA file held in memory into an sImageTGA. tgaLoadHeader reads and checks the 18-byte
// header and works out where the pixels start. tgaLoadImageData then allocates the image and fills
// it by copying or by expanding run-length packets, converting each pixel through storePixel, and
// tgaFlipImage reverses bottom-first rows. tgaLoadBuffer runs these steps in that order, each
// relying on fields the one before set, and leaves the outcome in the record's status.
constexpr std::size_t kTgaHeaderSize = 18;
constexpr uint8_t kTrueColour = 2;
constexpr uint8_t kGrey = 3;
constexpr uint8_t kRunLengthTrueColour = 10;
constexpr uint8_t kColourMapped = 1;
// The largest pixel count one packet can give, since its count field is 7 bits plus one.
constexpr int kMaxPacketPixels = 128;

// The format each readable type and depth gives.
PixelFormat formatOf(uint8_t type, uint8_t depth) {
    // Grey images are read only at 8 bits; true-colour types, raw or run-length, take 16, 24 or 32
    // bits.
    if (type == kGrey) {
        return depth == 8 ? PixelFormat::I8 : PixelFormat::NONE;
    }
    switch (depth) {
    case 16:
        return PixelFormat::RGB5A1;
    case 24:
        return PixelFormat::RGB888;
    case 32:
        return PixelFormat::RGBA8888;
    default:
        return PixelFormat::NONE;
    }
}

// One stored pixel in the image's layout: BGR(A) becomes RGB(A); A1R5G5B5 (little-endian) becomes
// R5G5B5A1 in machine order, opaque unless the descriptor gives the top bit as alpha.
void storePixel(const unsigned char* in, int bytesPerPixel, bool alphaBit, unsigned char* out) {
    // A 4-byte pixel copies alpha and then falls through to reverse B, G, R; the 1-byte default
    // copies a grey value unchanged.
    switch (bytesPerPixel) {
    case 4:
        out[3] = in[3];
        [[fallthrough]];
    case 3:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        break;
    case 2: {
        // For example, bytes 0x1F, 0x80 give 0x801F; with alphaBit set the alpha is 1 and the
        // packed value is (0x001F << 1) | 1 = 0x003F.
        const auto stored = static_cast<uint16_t>(in[0] | in[1] << 8);
        const auto alpha = static_cast<uint16_t>(alphaBit ? stored >> 15 : 1);
        const auto packed = static_cast<uint16_t>((stored & 0x7FFF) << 1 | alpha);
        std::memcpy(out, &packed, sizeof packed);
        break;
    }
    default:
        out[0] = in[0];
        break;
    }
}

// Frees any pixels already allocated so that a failed record never holds part of a picture, and
// returns false so callers can return its result directly.
bool unreadable(sImageTGA* info) {
    info->pixels.release();
    info->status = TgaStatus::PixelsUnreadable;
    return false;
}

bool readRaw(ByteReader& reader, std::size_t pixelCount, int bytesPerPixel, sImageTGA* info) {
    // The whole picture is taken in one read; a null result means too few bytes remain.
    const unsigned char* stored = reader.readBytes(pixelCount * static_cast<std::size_t>(bytesPerPixel));
    if (stored == nullptr) {
        return unreadable(info);
    }
    for (std::size_t i = 0; i < pixelCount; ++i) {
        storePixel(stored + i * bytesPerPixel, bytesPerPixel, info->alphaBit,
                   info->pixels.data + i * bytesPerPixel);
    }
    return true;
}

// Packets: a header byte whose top bit marks a run and whose low 7 bits + 1 count pixels, then one
// pixel to repeat or that many pixels. Decoding stops once the picture is full.
bool readRunLength(ByteReader& reader, std::size_t pixelCount, int bytesPerPixel, sImageTGA* info) {
    std::size_t written = 0;
    while (written < pixelCount) {
        const std::optional<uint8_t> packet = reader.readU8();
        if (!packet) {
            return unreadable(info);
        }
        // Clamped to the pixels still missing, so a packet running past the picture is cut short
        // instead of writing beyond the buffer; for example, header 0x85 with 3 pixels left gives
        // a run of 3.
        const std::size_t count = std::min<std::size_t>((*packet & 0x7F) + 1, pixelCount - written);
        const bool run = (*packet & 0x80) != 0;
        // A run stores one pixel, and a raw packet stores count pixels.
        const unsigned char* stored =
            reader.readBytes((run ? 1 : count) * static_cast<std::size_t>(bytesPerPixel));
        if (stored == nullptr) {
            return unreadable(info);
        }
        for (std::size_t i = 0; i < count; ++i, ++written) {
            // For a run, the same stored pixel is converted into every slot.
            storePixel(run ? stored : stored + i * bytesPerPixel, bytesPerPixel, info->alphaBit,
                       info->pixels.data + written * bytesPerPixel);
        }
    }
    return true;
}

} // namespace

bool tgaLoadHeader(const unsigned char* bytes, std::size_t size, sImageTGA* info) {
    ByteReader header(bytes, size);
    // Checked before any read, so the fixed-offset reads below can dereference their results.
    if (size < kTgaHeaderSize) {
        info->status = TgaStatus::HeaderOrMemory;
        return false;
    }
    const uint8_t idLength = *header.readU8();
    const uint8_t colourMapType = *header.readU8();
    info->type = *header.readU8();
    // Jumps over the colour map's first-entry index at bytes 3 and 4.
    header.seek(5);
    const uint16_t colourMapLength = *header.readU16LE();
    const uint8_t colourMapEntryBits = *header.readU8();
    // Jumps over the image origin at bytes 8 to 11.
    header.seek(12);
    info->width = *header.readU16LE();
    info->height = *header.readU16LE();
    info->pixelDepth = *header.readU8();
    const uint8_t descriptor = *header.readU8();
    // Colour-mapped files get their own status before the general type check.
    if (info->type == kColourMapped) {
        info->status = TgaStatus::ColourMapped;
        return false;
    }
    if ((info->type != kTrueColour && info->type != kGrey && info->type != kRunLengthTrueColour) ||
        formatOf(info->type, info->pixelDepth) == PixelFormat::NONE) {
        info->status = TgaStatus::UnsupportedType;
        return false;
    }
    // Map entries round up to whole bytes, so 256 entries of 15 bits take 256 × 2 = 512 bytes; a
    // map is counted only when the map type is 1.
    const std::size_t colourMapBytes =
        colourMapType == 1 ? static_cast<std::size_t>(colourMapLength) * ((colourMapEntryBits + 7u) / 8u) : 0;
    info->dataOffset = kTgaHeaderSize + idLength + colourMapBytes;
    // A set bit 5 means rows are stored top first; a clear bit means tgaLoadBuffer must flip them.
    info->flipped = (descriptor & 0x20) == 0;
    // Any nonzero alpha-bit count in the low four bits marks the top bit of a 16-bit pixel as
    // alpha; other depths ignore it.
    info->alphaBit = (descriptor & 0x0F) != 0;
    return true;
}

bool tgaLoadImageData(const unsigned char* bytes, std::size_t size, sImageTGA* info) {
    ByteReader reader(bytes, size);
    // Whole bytes per pixel: depths of 8, 16, 24 and 32 bits give 1, 2, 3 and 4.
    const int bytesPerPixel = info->pixelDepth / 8;
    const std::size_t pixelCount =
        static_cast<std::size_t>(info->width) * static_cast<std::size_t>(info->height);
    const bool runLength = info->type == kRunLengthTrueColour;
    // Even the tightest packets need a header and a pixel per 128 pixels; checked before allocating.
    const std::size_t fewestBytes = runLength ? (pixelCount + kMaxPacketPixels - 1) / kMaxPacketPixels *
                                                    (1 + static_cast<std::size_t>(bytesPerPixel))
                                              : pixelCount * static_cast<std::size_t>(bytesPerPixel);
    // For example, 300 run-length pixels of 3 bytes need at least 3 packets × 4 bytes = 12 bytes,
    // while raw they need 900; a failed seek to dataOffset also refuses the file.
    if (!reader.seek(info->dataOffset) || reader.remaining() < fewestBytes) {
        return unreadable(info);
    }
    if (!info->pixels.allocate(info->width, info->height, bytesPerPixel,
                               formatOf(info->type, info->pixelDepth))) {
        info->status = TgaStatus::HeaderOrMemory;
        return false;
    }
    return runLength ? readRunLength(reader, pixelCount, bytesPerPixel, info)
                     : readRaw(reader, pixelCount, bytesPerPixel, info);
}

void tgaFlipImage(sImageTGA* info) {
    const std::size_t rowBytes = static_cast<std::size_t>(info->width) * (info->pixelDepth / 8);
    // Rows swap from both ends toward the middle: height 5 swaps 0 with 4 and 1 with 3, leaving
    // row 2, while heights 0 and 1 swap nothing.
    for (int top = 0, bottom = info->height - 1; top < bottom; ++top, --bottom) {
        unsigned char* topRow = info->pixels.data + static_cast<std::size_t>(top) * rowBytes;
        std::swap_ranges(topRow, topRow + rowBytes,
                         info->pixels.data + static_cast<std::size_t>(bottom) * rowBytes);
    }
    info->flipped = false;
}

std::unique_ptr<sImageTGA> tgaLoadBuffer(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    auto info = std::make_unique<sImageTGA>();
    // A record is returned on failure too, so the caller can read its status; only empty input
    // gives null.
    if (!tgaLoadHeader(bytes, size, info.get()) || !tgaLoadImageData(bytes, size, info.get())) {
        return info;
    }
    if (info->flipped) {
        tgaFlipImage(info.get());
    }
    // Decoded is set last, so every earlier return leaves a failure status.
    info->status = TgaStatus::Decoded;
    return info;
}

} // namespace kovra
