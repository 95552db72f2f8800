// Texture-container files and compressed blocks written in tests (no sample files from elsewhere),
// and GPU capabilities forced through the configuration's extension string.
#pragma once

#include "engine/core/Configuration.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace kovra::test {

using Bytes = std::vector<unsigned char>;

// ---- Bytes ----

// Writes the low `count` bytes of the value at `at`, least significant first.
inline void putLE(Bytes& bytes, std::size_t at, uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

inline void putBE16(Bytes& bytes, std::size_t at, uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value >> 8);
    bytes[at + 1] = static_cast<unsigned char>(value);
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

inline Bytes repeated(const Bytes& block, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) {
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// ---- Blocks ----

constexpr uint16_t rgb565(unsigned red5, unsigned green6, unsigned blue5) {
    return static_cast<uint16_t>(red5 << 11 | green6 << 5 | blue5);
}

// The 2-bit index of all 16 pixels of an S3TC or ATC colour block.
constexpr uint32_t allIndices(uint32_t index) {
    return index * 0x55555555u;
}

// The colour half of an S3TC or ATC block: two colours, then the 2-bit indices of the 16 pixels.
inline Bytes colourBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes block(8);
    putLE(block, 0, c0, 2);
    putLE(block, 2, c1, 2);
    putLE(block, 4, indices, 4);
    return block;
}

// DXT3 and ATC explicit alpha: a nibble per pixel, least significant first.
inline Bytes explicitAlphaBlock(uint64_t nibbles) {
    Bytes block(8);
    putLE(block, 0, nibbles, 8);
    return block;
}

// DXT5 and ATC interpolated alpha: two alphas, then 3-bit indices (48 bits).
inline Bytes interpolatedAlphaBlock(uint8_t a0, uint8_t a1, uint64_t indices) {
    Bytes block(8);
    block[0] = a0;
    block[1] = a1;
    putLE(block, 2, indices, 6);
    return block;
}

// The 3-bit alpha index of all 16 pixels.
constexpr uint64_t allAlphaIndices(uint64_t index) {
    return index * 0x249249249249ull;
}

// ETC1: the three colour bytes, the byte of tables, differential and flip bits, then the pixel
// index bits (MSBs in the high half), all big-endian.
inline Bytes etc1Block(uint8_t red, uint8_t green, uint8_t blue, uint8_t control, uint32_t indexBits) {
    Bytes block = {red, green, blue, control, 0, 0, 0, 0};
    putBE16(block, 4, static_cast<uint16_t>(indexBits >> 16));
    putBE16(block, 6, static_cast<uint16_t>(indexBits));
    return block;
}

// PVRTC: the modulation word, then the colour word (colour A with the mode bit low, colour B high).
inline Bytes pvrtcBlock(uint32_t modulation, uint16_t colourA, uint16_t colourB) {
    Bytes block(8);
    putLE(block, 0, modulation, 4);
    putLE(block, 4, static_cast<uint32_t>(colourB) << 16 | colourA, 4);
    return block;
}

// ---- Containers ----

inline Bytes pvr2File(uint32_t width, uint32_t height, uint32_t formatCode, const Bytes& data) {
    Bytes file(52);
    putLE(file, 0, 52, 4);
    putLE(file, 4, height, 4);
    putLE(file, 8, width, 4);
    putLE(file, 16, formatCode, 4);
    putLE(file, 20, data.size(), 4);
    std::memcpy(&file[44], "PVR!", 4);
    putLE(file, 48, 1, 4);
    return concat({file, data});
}

inline Bytes pvr3File(uint64_t format, uint32_t width, uint32_t height, uint32_t levels, const Bytes& data,
                      uint32_t flags = 0, const Bytes& metadata = {}) {
    Bytes file(52);
    putLE(file, 0, 0x03525650, 4);
    putLE(file, 4, flags, 4);
    putLE(file, 8, format, 8);
    putLE(file, 24, height, 4);
    putLE(file, 28, width, 4);
    putLE(file, 32, 1, 4); // depth
    putLE(file, 36, 1, 4); // surfaces
    putLE(file, 40, 1, 4); // faces
    putLE(file, 44, levels, 4);
    putLE(file, 48, metadata.size(), 4);
    return concat({file, metadata, data});
}

inline Bytes pkmFile(uint16_t width, uint16_t height, const Bytes& blocks) {
    Bytes file = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    file.resize(16);
    putBE16(file, 8, static_cast<uint16_t>((width + 3) / 4 * 4));
    putBE16(file, 10, static_cast<uint16_t>((height + 3) / 4 * 4));
    putBE16(file, 12, width);
    putBE16(file, 14, height);
    return concat({file, blocks});
}

inline Bytes ddsFile(const char* fourCC, uint32_t width, uint32_t height, uint32_t levels,
                     const Bytes& blocks) {
    Bytes file(128);
    std::memcpy(file.data(), "DDS ", 4);
    putLE(file, 4, 124, 4);
    putLE(file, 12, height, 4);
    putLE(file, 16, width, 4);
    putLE(file, 28, levels, 4);
    std::memcpy(&file[84], fourCC, 4);
    return concat({file, blocks});
}

// Each level is written after its size field.
inline Bytes ktxFile(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t levelCount,
                     const std::vector<Bytes>& levels, const Bytes& keyValue = {}) {
    Bytes file = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    file.resize(64);
    putLE(file, 12, 0x04030201, 4);
    putLE(file, 28, internalFormat, 4);
    putLE(file, 32, internalFormat == 0x8C92 ? 0x1907 : 0x1908, 4); // base format RGB or RGBA
    putLE(file, 36, width, 4);
    putLE(file, 40, height, 4);
    putLE(file, 52, 1, 4); // faces
    putLE(file, 56, levelCount, 4);
    putLE(file, 60, keyValue.size(), 4);
    file = concat({file, keyValue});
    for (const Bytes& level : levels) {
        Bytes size(4);
        putLE(size, 0, level.size(), 4);
        file = concat({file, size, level});
    }
    return file;
}

// The 18-byte header, the identification field, then the pixel data as given.
inline Bytes tgaFile(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
                     const Bytes& pixelData, const Bytes& identification = {}) {
    Bytes file(18);
    file[0] = static_cast<unsigned char>(identification.size());
    file[2] = type;
    putLE(file, 12, width, 2);
    putLE(file, 14, height, 2);
    file[16] = depth;
    file[17] = descriptor;
    return concat({file, identification, pixelData});
}

// ---- GPU capabilities ----

// Every compressed format the configuration knows.
constexpr const char* kAllCompressedExtensions =
    "GL_IMG_texture_compression_pvrtc GL_OES_compressed_ETC1_RGB8_texture GL_EXT_texture_compression_s3tc "
    "GL_AMD_compressed_ATC_texture";

// Makes the configuration report exactly these extensions (and NPOT support), with the given largest
// texture side; no GL is needed.
inline void useGpuExtensions(const std::string& extensions, int maxTextureSize = 4096) {
    GPUInfo info;
    info.extensions = extensions;
    info.maxTextureSize = maxTextureSize;
    Configuration::getInstance()->gatherGPUInfo(info);
}

} // namespace kovra::test
