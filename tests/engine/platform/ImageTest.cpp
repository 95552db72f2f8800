// Image: decoding PNG, JPEG, TIFF and WebP from memory and files, wrappers, detection, refusals of
// damaged or oversized data, and saving as PNG or JPEG. Every fixture is written here with the
// libraries' own encoders.
#include "engine/platform/Image.h"

#include "engine/core/Limits.h"
#include "tests/support/DecodedFile.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextureFiles.h"

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace kovra {
namespace {

using Bytes = std::vector<unsigned char>;

// ---- Fixtures written with the libraries' encoders ----

struct PngPicture {
    int width;
    int height;
    int colorType;
    int bitDepth;
    Bytes rows; // packed as libpng takes them, 16-bit samples big-endian
    std::vector<png_color> palette = {};
    Bytes transparency = {}; // tRNS: alphas of the first palette entries, or the grey value as 16 bits
    bool interlaced = false;
};

// Write callback for libpng: the io pointer set in writePng is the output vector, and each block
// of encoded bytes is appended to it in order.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so libpng's flush request has nothing to do.
void flushNothing(png_structp) {}

// Samples per pixel for a PNG colour type; grey and palette both take one.
int channelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// libpng's default error handling aborts, which is enough for a fixture.
Bytes writePng(const PngPicture& picture) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Sends every encoded byte to out through appendPngBytes, so no file is written.
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty()) {
        // A palette is set whenever one is given, whatever the colour type.
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    }
    // For palette pictures tRNS lists alphas of the first entries, later entries staying opaque;
    // other types take one 16-bit grey value built big-endian from the first two bytes, so {0, 0}
    // marks grey 0 transparent.
    if (picture.colorType == PNG_COLOR_TYPE_PALETTE && !picture.transparency.empty()) {
        png_set_tRNS(png, info, picture.transparency.data(), static_cast<int>(picture.transparency.size()),
                     nullptr);
    } else if (!picture.transparency.empty()) {
        png_color_16 grey{};
        grey.gray = static_cast<png_uint_16>(picture.transparency[0] << 8 | picture.transparency[1]);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    // Bits per row rounded up to whole bytes: 4 pixels of 1-bit grey take (4 + 7) / 8 = 1 byte, 3
    // RGB pixels of 16 bits take 18.
    const std::size_t stride =
        (static_cast<std::size_t>(picture.width) * channelsOf(picture.colorType) * picture.bitDepth + 7) / 8;
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.height; ++y) {
        // png_set_rows takes non-const row pointers, hence the cast; rows lie stride bytes apart
        // in picture.rows.
        rows.push_back(const_cast<png_bytep>(picture.rows.data() + y * stride));
    }
    png_set_rows(png, info, rows.data());
    // The identity transform writes the rows exactly as packed.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The colour space a JPEG fixture is written in, and whether an Adobe marker says its inks are
// stored inverted (as Adobe's tools write CMYK).
struct JpegSpace {
    // JCS_UNKNOWN keeps the colour space jpeg_set_defaults picks from the input.
    J_COLOR_SPACE space;
    bool adobeMarker = false;
};

// How a JPEG fixture's scans are coded: Huffman tables as given or fitted to the picture, in one scan
// or progressively, or arithmetic coding.
enum class JpegCoding { Baseline, Optimised, Progressive, Arithmetic, ArithmeticProgressive };

// libjpeg's default error handling exits, which is enough for a fixture.
Bytes writeJpeg(int width, int height, int components, const Bytes& pixels,
                JpegCoding coding = JpegCoding::Baseline, JpegSpace space = {JCS_UNKNOWN}) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg grows buffer and sets size as it writes; the buffer is released with std::free once
    // copied out.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = width;
    encoder.image_height = height;
    encoder.input_components = components;
    // Input colour space from the component count: 1 grey, 4 inks, anything else RGB.
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults are derived from in_color_space, so they come after it, and before the
    // colour-space override, which they would otherwise undo.
    jpeg_set_defaults(&encoder);
    if (space.space != JCS_UNKNOWN) {
        jpeg_set_colorspace(&encoder, space.space);
        encoder.write_Adobe_marker = space.adobeMarker ? TRUE : FALSE;
    }
    // TRUE keeps the quantisation values in baseline range.
    jpeg_set_quality(&encoder, 95, TRUE);
    // Fitted Huffman tables only for Optimised; the other codings keep the standard tables.
    encoder.optimize_coding = coding == JpegCoding::Optimised ? TRUE : FALSE;
    encoder.arith_code =
        coding == JpegCoding::Arithmetic || coding == JpegCoding::ArithmeticProgressive ? TRUE : FALSE;
    if (coding == JpegCoding::Progressive || coding == JpegCoding::ArithmeticProgressive) {
        // Builds the progressive scan script over the settings made above.
        jpeg_simple_progression(&encoder);
    }
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        // Rows lie width × components bytes apart; JSAMPROW is non-const, hence the cast.
        JSAMPROW row = const_cast<unsigned char*>(pixels.data() + encoder.next_scanline * width * components);
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    // Copied out so the library's buffer can be freed here and the caller gets an ordinary vector.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Copied in doubling runs: pictures of millions of pixels are made quickly in an unoptimised build.
Bytes uniformPixels(int count, const Bytes& pixel) {
    const std::size_t total = static_cast<std::size_t>(count) * pixel.size();
    Bytes out(total);
    // Seeds the first pixel; with a count of 0, total is 0 and nothing is copied or looped.
    std::copy_n(pixel.begin(), std::min(pixel.size(), total), out.begin());
    // Each pass doubles the filled prefix, the last trimmed to what remains: 4 pixels of 4 bytes
    // fill 4, then 8, then 16 bytes in two passes.
    for (std::size_t filled = pixel.size(); filled < total; filled *= 2) {
        std::copy_n(out.begin(), std::min(filled, total - filled),
                    out.begin() + static_cast<std::ptrdiff_t>(filled));
    }
    return out;
}

// Bytes without a pattern that compresses away, so that most of an encoded file is pixel data.
Bytes noiseBytes(std::size_t count) {
    Bytes out(count);
    // A fixed seed gives the same bytes on every run.
    uint32_t state = 12345;
    for (unsigned char& byte : out) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state, since the low bits of such a generator repeat on short
        // cycles.
        byte = static_cast<unsigned char>(state >> 16);
    }
    return out;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary; a file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TiffPicture {
    int width;
    int height;
    int samples; // 1 grey, 3 RGB, 4 RGB with unassociated alpha
    Bytes pixels;
    uint16_t compression = COMPRESSION_NONE;
    int tileSide = 0;      // in tiles of this side (a multiple of 16) instead of strips
    int bitsPerSample = 8; // 1 for bilevel grey, rows packed
    Bytes rawStrip = {};   // when given, the one strip's bytes as stored, in place of the pixels
};

// libtiff writes to files only; the picture goes through one in `folder`.
Bytes writeTiff(const std::filesystem::path& folder, const TiffPicture& picture) {
    // One fixed name: each call overwrites it and removes it after reading it back.
    const std::string path = (folder / "fixture.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, picture.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, picture.samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One sample is grey with 0 as black; anything else is RGB.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, picture.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, picture.compression);
    // The fourth sample is declared unassociated alpha, that is straight colours, which the
    // decoder premultiplies as the tests expect.
    if (picture.samples == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // Same rounding as for PNG: 2048 pixels of one 1-bit sample take 256 bytes a row.
    const std::size_t stride =
        (static_cast<std::size_t>(picture.width) * picture.samples * picture.bitsPerSample + 7) / 8;
    if (picture.tileSide > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, picture.tileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, picture.tileSide);
        const int side = picture.tileSide;
        // One tile's buffer, side × side pixels; tiles are written whole.
        Bytes tile(static_cast<std::size_t>(side * side * picture.samples));
        for (int top = 0; top < picture.height; top += side) {
            for (int left = 0; left < picture.width; left += side) {
                // Cleared for each tile so that the part past the picture's right or bottom edge
                // is zeros: a row 20 wide in 16-pixel tiles fills 16 pixels, then 4 of the second
                // tile.
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = top; y < std::min(top + side, picture.height); ++y) {
                    const auto from = picture.pixels.begin() + y * stride + left * picture.samples;
                    // Copies only the part of row y inside this tile, min(side, width - left)
                    // pixels, to the tile's row y - top.
                    std::copy(from, from + std::min(side, picture.width - left) * picture.samples,
                              tile.begin() + (y - top) * side * picture.samples);
                }
                // Tile origin at column left, row top; depth and sample plane 0 for contiguous
                // samples.
                TIFFWriteTile(tiff, tile.data(), left, top, 0, 0);
            }
        }
    } else if (!picture.rawStrip.empty()) {
        // One strip spanning every row, its bytes written as they stand: the compression tag only
        // labels them, so a small deflate stream can stand for a 16000 × 16000 picture.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, picture.height);
        TIFFWriteRawStrip(tiff, 0, const_cast<unsigned char*>(picture.rawStrip.data()),
                          static_cast<tmsize_t>(picture.rawStrip.size()));
    } else {
        // One row per strip, so a picture of two rows has two strips, which the damaged-strip test
        // relies on.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
        for (int y = 0; y < picture.height; ++y) {
            TIFFWriteScanline(tiff, const_cast<unsigned char*>(picture.pixels.data() + y * stride), y, 0);
        }
    }
    // Closing writes the directory; only then is the file complete to read back.
    TIFFClose(tiff);
    Bytes out = readFile(path);
    std::filesystem::remove(path);
    return out;
}

// Copies the encoder's output and frees it with the library's own function; a size of 0 gives an
// empty vector.
Bytes takeWebp(std::size_t size, uint8_t* encoded) {
    Bytes out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

Bytes writeWebpLossless(int width, int height, const Bytes& rgba) {
    uint8_t* encoded = nullptr;
    // Rows of width × 4 bytes with no padding.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &encoded);
    return takeWebp(size, encoded);
}

Bytes writeWebpLossy(int width, int height, const Bytes& rgb) {
    uint8_t* encoded = nullptr;
    // Quality 90 on the library's 0 to 100 scale.
    const std::size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 90.0f, &encoded);
    return takeWebp(size, encoded);
}

Bytes deflateWith(const Bytes& data, int windowBits) {
    z_stream stream{};
    // Window bits select the wrapper: 15 gives a zlib stream, 15 + 16 a gzip one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers the whole output, so one Z_FINISH call completes the stream, and the
    // vector is then trimmed to total_out.
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes gzipped(const Bytes& data) {
    return deflateWith(data, 15 + 16);
}

// "KVZ!", compression 0, version 2, 4 reserved bytes, the big-endian length, then a zlib stream.
Bytes kvzWrapped(const Bytes& data) {
    const auto length = static_cast<uint32_t>(data.size());
    Bytes out = {'K', 'V', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    // Most significant byte first: a length of 300 gives 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(length >> shift));
    }
    // The stream is zlib-wrapped, not raw deflate.
    const Bytes stream = deflateWith(data, 15);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Writes value's low count bytes big-endian at `at`: 0x1234 with a count of 2 gives 0x12, 0x34.
// The vector must already hold those positions.
void putBE(Bytes& bytes, std::size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * (count - 1 - i)));
    }
}

// The PNG with its header declaring other sides, its checksum made again.
Bytes withPngSides(Bytes png, uint32_t width, uint32_t height) {
    // After the 8-byte signature come the header's length and type, so width sits at 16 and height
    // at 20.
    putBE(png, 16, width, 4);
    putBE(png, 20, height, 4);
    // The CRC covers the type and 13 data bytes, 17 bytes from offset 12, and is stored right
    // after them at 29; a stale one would fail the file for another reason.
    putBE(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)), 4);
    return png;
}

// The JPEG with its frame header declaring other sides.
Bytes withJpegSides(Bytes jpeg, uint16_t width, uint16_t height) {
    // Starts past the start-of-image marker and walks segments until a start-of-frame marker: 0xC0
    // to 0xCF, leaving out 0xC4, 0xC8 and 0xCC, which share that range without being frames.
    std::size_t at = 2;
    while (at + 4 < jpeg.size() && !(jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xCF && jpeg[at + 1] != 0xC4 &&
                                     jpeg[at + 1] != 0xC8 && jpeg[at + 1] != 0xCC)) {
        // Skips the 2 marker bytes and the segment, whose big-endian length counts its own 2
        // bytes.
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    // In a frame header the length and a precision byte come before the sides: height at 5 past
    // the marker, width at 7.
    putBE(jpeg, at + 5, height, 2);
    putBE(jpeg, at + 7, width, 2);
    return jpeg;
}

// A baseline JPEG in the shape a fuzzer found: two quantisation tables, a frame of 3 components
// (YCbCr) or 4 (CMYK, with Adobe's marker), no Huffman table (the library takes the standard ones), a
// scan header and 7 bytes of scan data, then the end marker.
Bytes scanCutShortJpeg(uint16_t width, uint16_t height, int components) {
    Bytes out = {0xFF, 0xD8};
    if (components == 4) {
        // An APP14 Adobe segment whose length of 14 counts its own length field.
        out.insert(out.end(), {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 2});
    }
    for (unsigned char table : {0, 1}) {
        // A quantisation table segment: length 67 is 2 length bytes, 1 byte of precision and id,
        // and 64 entries, all 16.
        out.insert(out.end(), {0xFF, 0xDB, 0, 67, table});
        out.insert(out.end(), 64, 16);
    }
    const auto count = static_cast<unsigned char>(components);
    // Baseline frame header: length 8 + 3 per component, precision 8, sides big-endian, then the
    // component count.
    out.insert(out.end(), {0xFF, 0xC0, 0, static_cast<unsigned char>(8 + 3 * components), 8,
                           static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                           static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width), count});
    for (unsigned char id = 1; id <= count; ++id) {
        // Each component sampled 1 × 1; components 1 and 4 use quantisation table 0, the others
        // table 1.
        out.insert(out.end(), {id, 0x11, static_cast<unsigned char>(id == 1 || id == 4 ? 0 : 1)});
    }
    // Scan header of length 6 + 2 per component, covering every component.
    out.insert(out.end(), {0xFF, 0xDA, 0, static_cast<unsigned char>(6 + 2 * components), count});
    for (unsigned char id = 1; id <= count; ++id) {
        // Components 1 and 4 take DC and AC tables 0, the others tables 1.
        out.insert(out.end(), {id, static_cast<unsigned char>(id == 1 || id == 4 ? 0x00 : 0x11)});
    }
    // Spectral range 0 to 63 and no approximation, seven bytes of scan data, then the end-of-image
    // marker.
    out.insert(out.end(), {0, 63, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0xD9});
    return out;
}

// The WebP (a bare VP8 or VP8L chunk) with its frame header declaring other sides.
Bytes withWebpSides(Bytes webp, uint32_t width, uint32_t height) {
    // A simple file has a 12-byte RIFF header, then the chunk's four-letter tag at 12 to 15, whose
    // last letter tells VP8L from VP8 with a space.
    if (webp[15] == 'L') {
        const uint32_t packed =
            static_cast<uint32_t>(webp[21] | webp[22] << 8 | webp[23] << 16 | webp[24] << 24);
        // VP8L packs width − 1 and height − 1 in 14 bits each, little-endian from byte 21, keeping
        // the top 4 bits as they were: 16000 is stored as 15999.
        const uint32_t sides = (width - 1) | (height - 1) << 14 | (packed & 0xF0000000u);
        for (int i = 0; i < 4; ++i) {
            webp[21 + i] = static_cast<unsigned char>(sides >> (8 * i));
        }
        return webp;
    }
    // VP8 keeps each side as 16 little-endian bits at 26 and 28, after the frame tag and start
    // code; the top 2 are a scale, left 0 by sides under 16384 such as 16000.
    webp[26] = static_cast<unsigned char>(width);
    webp[27] = static_cast<unsigned char>(width >> 8);
    webp[28] = static_cast<unsigned char>(height);
    webp[29] = static_cast<unsigned char>(height >> 8);
    return webp;
}

// The 4 × 4 RGBA picture shared by several tests: every row holds these four pixels.
const Bytes kRgbaRow = {200, 100, 50, 128, 255, 255, 255, 0, 10, 20, 30, 255, 255, 0, 0, 1};
// Each colour times alpha over 255: 200 × 128 / 255 ≈ 100.4 gives 100, a 0 alpha zeroes the
// colour, and alpha 1 turns 255 into 1.
const Bytes kRgbaRowPremultiplied = {100, 50, 25, 128, 0, 0, 0, 0, 10, 20, 30, 255, 1, 0, 0, 1};

PngPicture rgbaPicture() {
    // The 16-byte row repeated 4 times: 4 × 4 pixels.
    return {4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, uniformPixels(4, kRgbaRow)};
}

Bytes rgbaPng() {
    return writePng(rgbaPicture());
}

// ---- Decoding ----

using Decoded = test::DecodedFile;
using test::decodeFile;

void expectNear(const Bytes& actual, const Bytes& expected, int tolerance) {
    // A fatal failure here returns from this helper only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "byte " << i;
    }
}

TEST(ImageDecoding, PngLayouts) {
    struct Case {
        const char* name;
        PngPicture picture;
        PixelFormat format;
        bool premultiplied;
        bool alpha;
        Bytes pixels;
    };
    // Palette with {128}: entry 0 gets alpha 128 and premultiplies to 100, 50, 25, entry 1 has no
    // tRNS value and stays opaque. 1-bit 0xA0 is 1010, giving 255, 0, 255, 0. 16-bit samples keep
    // 0x12 of 0x1234. Grey tRNS {0, 0} makes grey 0 transparent while 100 stays opaque.
    const Case cases[] = {
        {"RGBA is premultiplied", rgbaPicture(), PixelFormat::RGBA8888, true, true,
         uniformPixels(4, kRgbaRowPremultiplied)},
        {"opaque RGB stays straight",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 250, 251, 252}},
         PixelFormat::RGB888,
         false,
         false,
         {1, 2, 3, 250, 251, 252}},
        {"palette with transparency becomes premultiplied RGBA",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{200, 100, 50}, {0, 0, 255}}, {128}},
         PixelFormat::RGBA8888,
         true,
         true,
         {100, 50, 25, 128, 0, 0, 255, 255}},
        {"opaque palette becomes RGB",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{200, 100, 50}, {0, 0, 255}}},
         PixelFormat::RGB888,
         false,
         false,
         {0, 0, 255, 200, 100, 50}},
        {"1-bit grey widens to one byte a pixel",
         {4, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}},
         PixelFormat::I8,
         false,
         false,
         {255, 0, 255, 0}},
        {"grey with alpha keeps two bytes, straight",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {7, 128, 200, 0}},
         PixelFormat::AI88,
         false,
         true,
         {7, 128, 200, 0}},
        {"grey with a transparent value gains alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 100}, {}, {0, 0}},
         PixelFormat::AI88,
         false,
         true,
         {0, 0, 100, 255}},
        {"16-bit RGB keeps the high bytes",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
         PixelFormat::RGB888,
         false,
         false,
         {0x12, 0x56, 0x9A}},
        {"interlaced rows come out in order",
         {3, 3, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}, true},
         PixelFormat::I8,
         false,
         false,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decodeFile(writePng(c.picture));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.fileType, Image::Format::PNG);
        EXPECT_EQ(decoded.format, c.format);
        EXPECT_EQ(decoded.width, c.picture.width);
        EXPECT_EQ(decoded.height, c.picture.height);
        EXPECT_EQ(decoded.premultiplied, c.premultiplied);
        EXPECT_EQ(decoded.alpha, c.alpha);
        EXPECT_EQ(decoded.pixels, c.pixels);
    }
}

TEST(ImageDecoding, JpegWithinTolerance) {
    struct Case {
        const char* name;
        int components;
        Bytes pixel;
        PixelFormat format;
    };
    const Case cases[] = {
        {"colour", 3, {200, 100, 50}, PixelFormat::RGB888},
        {"grey", 1, {77}, PixelFormat::I8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both scan layouts of the same picture must decode alike.
        for (const bool progressive : {false, true}) {
            SCOPED_TRACE(progressive ? "progressive" : "baseline");
            const Bytes pixels = uniformPixels(8 * 8, c.pixel);
            const Decoded decoded = decodeFile(writeJpeg(
                8, 8, c.components, pixels, progressive ? JpegCoding::Progressive : JpegCoding::Baseline));
            ASSERT_TRUE(decoded.ok);
            EXPECT_EQ(decoded.fileType, Image::Format::JPG);
            EXPECT_EQ(decoded.format, c.format);
            EXPECT_EQ(decoded.width, 8);
            EXPECT_EQ(decoded.height, 8);
            EXPECT_FALSE(decoded.premultiplied);
            // A tolerance of 4 covers JPEG's rounding of a flat picture.
            expectNear(decoded.pixels, pixels, 4);
        }
    }
}

// Inks come out as RGB: stored inverted when an Adobe marker says so (R = C × K / 255), plainly
// otherwise (R = (255 - C) × (255 - K) / 255), YCCK first turned into CMYK.
TEST(ImageDecoding, CmykJpegsComeOutAsRgb) {
    struct Case {
        const char* name;
        JpegSpace space;
        Bytes ink;
    };
    const Case cases[] = {
        {"inverted CMYK", {JCS_CMYK, true}, {200, 100, 50, 255}},
        {"inverted CMYK with black", {JCS_CMYK, true}, {255, 255, 255, 128}},
        {"plain CMYK", {JCS_CMYK, false}, {55, 155, 205, 0}},
        {"inverted YCCK", {JCS_YCCK, true}, {200, 100, 50, 255}},
    };
    // With black, C = 255 and K = 128 stored inverted give 255 × 128 / 255 = 128; plain C = 55
    // with K = 0 gives (255 − 55) × 255 / 255 = 200.
    const Bytes expected[] = {{200, 100, 50}, {128, 128, 128}, {200, 100, 50}, {200, 100, 50}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Decoded decoded = decodeFile(
            writeJpeg(8, 8, 4, uniformPixels(64, cases[i].ink), JpegCoding::Baseline, cases[i].space));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.format, PixelFormat::RGB888);
        EXPECT_EQ(decoded.pixels.size(), 64u * 3u);
        expectNear(decoded.pixels, uniformPixels(64, expected[i]), 4);
    }
}

class ImageWithFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, making a folder no other test shares; TearDown
        // removes it with everything in it.
        std::string pattern = (std::filesystem::temp_directory_path() / "kovra-image-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string pathOf(const std::string& name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

using ImageTiff = ImageWithFolder;

TEST_F(ImageTiff, ComesOutPremultipliedTopRowFirst) {
    struct Case {
        const char* name;
        TiffPicture picture;
        Bytes pixels;
    };
    // Unassociated alpha premultiplies: 200 × 128 / 255 gives 100. Grey becomes RGB with alpha
    // 255. A 20-pixel row in 16-pixel tiles takes two tiles, and 17 × 17 takes four, mostly
    // padding.
    const Case cases[] = {
        {"RGB with unassociated alpha",
         {2, 2, 4, {200, 100, 50, 128, 10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 255}},
         {100, 50, 25, 128, 10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 255}},
        {"opaque RGB, deflated",
         {1, 2, 3, {1, 2, 3, 4, 5, 6}, COMPRESSION_ADOBE_DEFLATE},
         {1, 2, 3, 255, 4, 5, 6, 255}},
        {"grey", {2, 1, 1, {9, 250}}, {9, 9, 9, 255, 250, 250, 250, 255}},
        {"grey in tiles", {20, 1, 1, Bytes(20, 7), COMPRESSION_NONE, 16}, uniformPixels(20, {7, 7, 7, 255})},
        {"RGB in deflated tiles",
         {17, 17, 3, uniformPixels(17 * 17, {1, 2, 3}), COMPRESSION_ADOBE_DEFLATE, 16},
         uniformPixels(17 * 17, {1, 2, 3, 255})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decodeFile(writeTiff(folder, c.picture));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.fileType, Image::Format::TIFF);
        EXPECT_EQ(decoded.format, PixelFormat::RGBA8888);
        EXPECT_EQ(decoded.width, c.picture.width);
        EXPECT_EQ(decoded.height, c.picture.height);
        EXPECT_TRUE(decoded.premultiplied);
        EXPECT_EQ(decoded.pixels, c.pixels);
    }
}

// The directory is whole but one strip's compressed data is not: reading must fail instead of
// reporting success over pixels that were never written.
TEST_F(ImageTiff, DamagedStripFails) {
    // One row per strip makes two strips for these two rows, each deflated on its own.
    Bytes file = writeTiff(folder, {1, 2, 3, {1, 2, 3, 4, 5, 6}, COMPRESSION_ADOBE_DEFLATE});
    const std::string path = pathOf("damaged.tif");
    // Written to disk only so libtiff can report where the second strip lies; the damage goes into
    // the copy in memory.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets), 1);
    ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts), 1);
    // Overwrites every byte of the second strip with 0xFF; the directory, and so its promise of
    // two rows, stays intact.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(offsets[1]), counts[1], 0xFF);
    TIFFClose(tiff);

    test::LogCapture capture;
    const Decoded decoded = decodeFile(file);
    EXPECT_FALSE(decoded.ok);
    // Detection still reports TIFF: only the pixel decoding fails.
    EXPECT_EQ(decoded.fileType, Image::Format::TIFF);
    EXPECT_EQ(capture.count("cannot decode image data as TIFF"), 1);
}

TEST(ImageDecoding, WebpComesOutPremultiplied) {
    const Bytes straight = {200, 100, 50, 128, 10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 255};
    const Decoded lossless = decodeFile(writeWebpLossless(2, 2, straight));
    ASSERT_TRUE(lossless.ok);
    EXPECT_EQ(lossless.fileType, Image::Format::WEBP);
    EXPECT_EQ(lossless.format, PixelFormat::RGBA8888);
    EXPECT_TRUE(lossless.premultiplied);
    EXPECT_TRUE(lossless.alpha);
    // 200 × 128 / 255 gives 100, as in the PNG case; the transparent pixel becomes all zeros.
    EXPECT_EQ(lossless.pixels, (Bytes{100, 50, 25, 128, 10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 255}));

    const Decoded lossy = decodeFile(writeWebpLossy(4, 4, uniformPixels(16, {200, 100, 50})));
    ASSERT_TRUE(lossy.ok);
    EXPECT_EQ(lossy.format, PixelFormat::RGBA8888);
    // Tolerance 8 for lossy coding; an RGB source comes out with alpha 255.
    expectNear(lossy.pixels, uniformPixels(16, {200, 100, 50, 255}), 8);
}

TEST(ImageDecoding, WrappedPngDecodesAsThePngItself) {
    const Bytes png = rgbaPng();
    const Decoded plain = decodeFile(png);
    ASSERT_TRUE(plain.ok);
    // Both wrappers must unwrap to the PNG's own bytes and decode identically.
    for (const Bytes& wrapped : {gzipped(png), kvzWrapped(png)}) {
        const Decoded decoded = decodeFile(wrapped);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.fileType, Image::Format::PNG);
        EXPECT_EQ(decoded.format, plain.format);
        EXPECT_EQ(decoded.premultiplied, plain.premultiplied);
        EXPECT_EQ(decoded.pixels, plain.pixels);
    }

    test::LogCapture capture;
    Bytes broken = gzipped(png);
    // Half a gzip stream cannot be inflated, so the failure is logged by unpacking, before any PNG
    // decoding.
    broken.resize(broken.size() / 2);
    EXPECT_FALSE(decodeFile(broken).ok);
    EXPECT_EQ(capture.count("cannot unpack image data"), 1);
}

// Data that ends before its header's promise is kept: no success over unread pixels, no crash
// and, under the sanitizers, no leak.
TEST_F(ImageWithFolder, TruncatedDataFails) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // Noise keeps most of each file pixel data, so both cuts land inside it and not in headers.
    const Bytes rgb = noiseBytes(32 * 32 * 3);
    const Bytes rgba = noiseBytes(32 * 32 * 4);
    const Case cases[] = {
        {"PNG", writePng({32, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba}), "as PNG"},
        {"JPEG", writeJpeg(32, 32, 3, rgb), "as JPEG"},
        {"progressive JPEG", writeJpeg(32, 32, 3, rgb, JpegCoding::Progressive), "as JPEG"},
        {"TIFF", writeTiff(folder, {32, 32, 4, rgba}), "as TIFF"},
        {"lossless WebP", writeWebpLossless(32, 32, rgba), "as WebP"},
        {"lossy WebP", writeWebpLossy(32, 32, rgb), "as WebP"},
    };
    for (const Case& c : cases) {
        // Cut at a half and at three quarters of the file.
        for (const std::size_t cut : {c.file.size() / 2, c.file.size() * 3 / 4}) {
            SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(cut));
            test::LogCapture capture;
            const Decoded decoded =
                decodeFile(Bytes(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(cut)));
            EXPECT_FALSE(decoded.ok);
            // A failed decode keeps no pixels.
            EXPECT_EQ(decoded.pixels, Bytes{});
            EXPECT_EQ(capture.count(c.message), 1);
        }
    }
}

// A PNG of 43 bytes: the signature, a header, and a chunk the pixels do not need that declares 2 GiB
// of data and holds two bytes. It is refused as cut short, and nothing near its declared length is
// allocated.
TEST(ImageDecoding, PngChunksThePixelsDoNotNeedAreNotAllocatedAtTheirDeclaredLength) {
    // LargestAllocation sees sizes only under AddressSanitizer, so other builds skip.
    if (!test::LargestAllocation::visible()) {
        GTEST_SKIP() << "only a build with AddressSanitizer sees the allocations";
    }
    const Bytes png = writePng({1, 1, PNG_COLOR_TYPE_GRAY, 8, {0}});
    // 33 bytes: the 8-byte signature and the header chunk of 4 length, 4 type, 13 data and 4 CRC
    // bytes.
    const Bytes signatureAndHeader(png.begin(), png.begin() + 33);
    for (const std::string type : {"tEXt", "zTXt", "iTXt", "sPLT", "eXIf"}) {
        SCOPED_TRACE(type);
        Bytes file = signatureAndHeader;
        // A big-endian length of 0x7FFFFFFF, just under 2 GiB, then the type and 2 bytes of data:
        // 43 bytes in all.
        file.insert(file.end(), {0x7F, 0xFF, 0xFF, 0xFF});
        file.insert(file.end(), type.begin(), type.end());
        file.insert(file.end(), {'a', 0});
        ASSERT_EQ(file.size(), 43u);
        test::LogCapture capture;
        const test::LargestAllocation largest;
        EXPECT_FALSE(decodeFile(file).ok);
        // The largest single allocation stays under 1 MiB.
        EXPECT_LT(largest.bytes(), std::size_t{1} << 20);
        EXPECT_EQ(capture.count("as PNG"), 1);
    }
}

// Sides are checked against the largest image side before any pixel buffer is made.
TEST_F(ImageWithFolder, SidesAboveTheLargestSideAreRefused) {
    // One pixel past the limit.
    constexpr int kTooWide = limits::kMaxImageSide + 1;
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
    };
    const Case cases[] = {
        {"PNG at the limit", writePng({limits::kMaxImageSide, 1, PNG_COLOR_TYPE_GRAY, 1, Bytes(2048)}), true},
        {"PNG", writePng({kTooWide, 1, PNG_COLOR_TYPE_GRAY, 1, Bytes(2049)}), false},
        {"JPEG", writeJpeg(kTooWide, 1, 1, Bytes(kTooWide)), false},
        {"TIFF", writeTiff(folder, {kTooWide, 1, 1, Bytes(kTooWide)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeFile(c.file).ok, c.ok);
    }
}

// A progressive file that repeats its last scan over and over would make every scan a pass over the
// whole image, each paid for by a few bytes: decoding gives up past 500 scans, or past 32 passes over
// the picture's blocks all told. The file as written, 10 scans, still reads.
TEST(ImageDecoding, JpegWithTooManyScansFails) {
    // A flat 64 × 64 progressive picture.
    const Bytes file = writeJpeg(64, 64, 3, uniformPixels(64 * 64, {200, 100, 50}), JpegCoding::Progressive);
    const Bytes startOfScan = {0xFF, 0xDA};
    // The last start-of-scan marker before the closing 2-byte end marker begins the last scan's
    // header and data.
    const auto lastScan = std::find_end(file.begin(), file.end() - 2, startOfScan.begin(), startOfScan.end());
    const auto repeatingTheLastScan = [&](int times) {
        // Everything but the end marker, then the last scan `times` more times, then the end
        // marker again.
        Bytes repeated(file.begin(), file.end() - 2);
        for (int i = 0; i < times; ++i) {
            repeated.insert(repeated.end(), lastScan, file.end() - 2);
        }
        repeated.insert(repeated.end(), {0xFF, 0xD9});
        return repeated;
    };
    // No repeats rebuilds the file as written, which decodes.
    EXPECT_TRUE(decodeFile(repeatingTheLastScan(0)).ok);
    // 100 repeats stay under 500 scans, so they must trip the limit on passes; 600 pass the scan
    // limit as well.
    for (const int times : {100, 600}) {
        SCOPED_TRACE(times);
        test::LogCapture capture;
        EXPECT_FALSE(decodeFile(repeatingTheLastScan(times)).ok);
        EXPECT_EQ(capture.count("cannot decode image data as JPEG"), 1);
    }
}

// A scan whose data ends at a marker before the picture is whole is data cut short, however the
// file goes on: the library pads it and only warns.
TEST(ImageDecoding, JpegScanEndingAtAMarkerIsCutShort) {
    const Bytes noise = noiseBytes(64 * 64 * 3);
    // Keeps the first half and closes it with an end-of-image marker, so the scan data ends at a
    // marker rather than at the buffer's end.
    const auto cutAtHalfWithEnd = [](Bytes file) {
        file.resize(file.size() / 2);
        file.insert(file.end(), {0xFF, 0xD9});
        return file;
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"7 bytes of scan data, colour", scanCutShortJpeg(64, 64, 3)},
        {"7 bytes of scan data, inks", scanCutShortJpeg(64, 64, 4)},
        {"baseline", cutAtHalfWithEnd(writeJpeg(64, 64, 3, noise))},
        {"progressive", cutAtHalfWithEnd(writeJpeg(64, 64, 3, noise, JpegCoding::Progressive))},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        test::LogCapture capture;
        const Decoded decoded = decodeFile(file);
        EXPECT_FALSE(decoded.ok);
        EXPECT_EQ(decoded.pixels, Bytes{});
        // Exactly one line, the cut-short message checked below.
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(
            capture.count("cannot decode image data as JPEG: the data ends before the picture is whole"), 1);
    }
}

// Two files of about 200 bytes declaring 12,288 × 13,568 pixels, as a fuzzer found them: the library
// would pad their 7 bytes of scan data into a 500 MB picture. They are refused by their size before
// the library sets aside anything for the picture.
TEST(ImageDecoding, TinyJpegsDeclaringHugePicturesAreRefusedFromTheirHeaders) {
    for (const int components : {3, 4}) {
        SCOPED_TRACE(components);
        // 12288 × 13568 = 166,723,584 pixels, the count the refusal reports against the file's
        // size.
        const Bytes file = scanCutShortJpeg(12288, 13568, components);
        test::LogCapture capture;
        // Measures how far the heap grows while decoding.
        const test::HeapPeak heap;
        EXPECT_FALSE(decodeFile(file).ok);
        // 16 << 20 is 16 MiB, far below the hundreds of megabytes the picture would take.
        EXPECT_LT(heap.peakGrowth(), 16 << 20);
        EXPECT_EQ(capture.count("166723584 pixels from " + std::to_string(file.size()) + " bytes"), 1);
    }
}

// The header of each format declaring a picture of hundreds of megabytes, with a few bytes of data:
// each is refused, and nothing near the picture's size is ever allocated.
TEST_F(ImageWithFolder, FilesDeclaringMoreThanTheyHoldAreRefusedBeforeThePixelsAreMade) {
    // 16000 × 16000 = 256,000,000 pixels, about 1 GB at 4 bytes each.
    constexpr uint32_t kSide = 16000;
    const Bytes smallPng = writePng({16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, noiseBytes(16 * 16 * 4)});
    const Bytes hugePng = withPngSides(smallPng, kSide, kSide);
    Bytes kvzClaimingMore = kvzWrapped(smallPng);
    // The length field at offset 12 claims 200 MiB, far more than the stream inflates to.
    putBE(kvzClaimingMore, 12, 200 << 20, 4);
    // The only strip of the 16000 × 16000 TIFF: 64 zero bytes, deflated.
    const Bytes tinyDeflate = deflateWith(Bytes(64), 15);
    // Flat grey compresses to little, so only the declared sides are large.
    const Bytes flatGrey = uniformPixels(64 * 64, {77});
    const std::pair<const char*, Bytes> cases[] = {
        {"PNG", hugePng},
        {"gzip-wrapped PNG", gzipped(hugePng)},
        {"KVZ-wrapped PNG", kvzWrapped(hugePng)},
        {"KVZ length beyond its stream", kvzClaimingMore},
        {"JPEG, scan cut short", scanCutShortJpeg(kSide, kSide, 3)},
        {"JPEG, arithmetic-coded",
         withJpegSides(writeJpeg(64, 64, 1, flatGrey, JpegCoding::Arithmetic), kSide, kSide)},
        {"JPEG, progressive",
         withJpegSides(writeJpeg(64, 64, 1, flatGrey, JpegCoding::Progressive), kSide, kSide)},
        {"TIFF, one deflated strip",
         writeTiff(folder, {kSide, kSide, 1, {}, COMPRESSION_ADOBE_DEFLATE, 0, 8, tinyDeflate})},
        {"lossy WebP", withWebpSides(writeWebpLossy(16, 16, noiseBytes(16 * 16 * 3)), kSide, kSide)},
        {"lossless WebP", withWebpSides(writeWebpLossless(16, 16, noiseBytes(16 * 16 * 4)), kSide, kSide)},
        {"TGA", test::tgaFile(2, kSide, kSide, 32, 0x28, Bytes(64))},
        {"run-length TGA", test::tgaFile(10, kSide, kSide, 32, 0x28, test::repeated({0xFF, 1, 2, 3, 4}, 8))},
        {"DDS", test::ddsFile("DXT1", kSide, kSide, 1, Bytes(64))},
        {"KTX", test::ktxFile(0x8C92, kSide, kSide, 1, {Bytes(64)})},
        {"PVR version 2", test::pvr2File(16384, 16384, 0x12, Bytes(64))},
        {"PVR version 3", test::pvr3File(0x0808080861626772ull, kSide, kSide, 1, Bytes(64))},
        {"PKM", test::pkmFile(kSide, kSide, Bytes(64))},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        test::LogCapture capture;
        const test::LargestAllocation largest;
        const Decoded decoded = decodeFile(file);
        EXPECT_FALSE(decoded.ok);
        // No single allocation reaches 1 MiB, and each file logs exactly one line.
        EXPECT_LT(largest.bytes(), std::size_t{1} << 20);
        EXPECT_EQ(capture.lines().size(), 1u);
    }
}

// The flattest pictures the formats' own encoders write, at about the most pixels a byte each gives,
// load whole.
TEST_F(ImageWithFolder, FlatPicturesLoad) {
    struct Case {
        const char* name;
        Bytes file;
        int side;
    };
    // A flat picture of side × side pixels, every sample 77.
    const auto flatJpeg = [](int side, int components, JpegCoding coding) {
        return writeJpeg(side, side, components,
                         uniformPixels(side * side, Bytes(static_cast<std::size_t>(components), 77)), coding);
    };
    const Case cases[] = {
        {"grey JPEG, fitted Huffman tables", flatJpeg(1024, 1, JpegCoding::Optimised), 1024},
        {"colour JPEG, progressive", flatJpeg(1024, 3, JpegCoding::Progressive), 1024},
        {"1-bit PNG", writePng({2048, 2048, PNG_COLOR_TYPE_GRAY, 1, Bytes(2048 * 256)}), 2048},
        {"1-bit palette PNG",
         writePng({2048, 2048, PNG_COLOR_TYPE_PALETTE, 1, Bytes(2048 * 256), {{1, 2, 3}}}), 2048},
        {"lossless WebP", writeWebpLossless(1024, 1024, uniformPixels(1024 * 1024, {1, 2, 3, 255})), 1024},
        {"lossy WebP", writeWebpLossy(1024, 1024, uniformPixels(1024 * 1024, {1, 2, 3})), 1024},
        {"bilevel TIFF, group 4",
         writeTiff(folder, {2048, 2048, 1, Bytes(2048 * 256), COMPRESSION_CCITTFAX4, 0, 1}), 2048},
        {"TIFF, deflated", writeTiff(folder, {1024, 1024, 1, Bytes(1024 * 1024), COMPRESSION_ADOBE_DEFLATE}),
         1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decodeFile(c.file);
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.width, c.side);
        EXPECT_EQ(decoded.height, c.side);
    }
}

// ---- Detection ----

Bytes withBytesAt(std::size_t size, std::size_t offset, const Bytes& bytes) {
    // A zero-filled buffer of exactly size bytes, with bytes copied in at offset.
    Bytes out(size);
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
    return out;
}

// Every buffer is exactly as long as its content, so a read past a short one shows under ASan.
TEST(ImageDetection, LeadingBytes) {
    constexpr const char* kUnknown = "no known image format";
    struct Case {
        const char* name;
        Bytes bytes;
        Image::Format fileType;
        const char* message;
    };
    // A 16-byte header: the magic, a format of 0, the encoded sides 8 × 8 and the real sides 5 ×
    // 6, all big-endian; 5 and 6 each round up to 8.
    const Bytes pkm = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 8, 0, 5, 0, 6};
    Bytes loosePkm = pkm;
    loosePkm[13] = 4; // encoded width 8 for a width of 4: more than one block of rounding
    // Each format needs a minimum length before it is recognised: the JPEG and TIFF magics are
    // unknown in 4 bytes but detected in 8, the PNG signature needs a ninth byte, the WebP magic a
    // thirteenth, PVR version 3 52 bytes. Once recognised, garbage fails in that format's decoder.
    const Case cases[] = {
        {"one byte", {0xFF}, Image::Format::UNKNOWN, kUnknown},
        {"JPEG magic in 4 bytes", {0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN, kUnknown},
        {"JPEG magic then garbage", {0xFF, 0xD8, 1, 2, 3, 4, 5, 6}, Image::Format::JPG, "as JPEG"},
        {"PNG signature alone",
         {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
         Image::Format::UNKNOWN,
         kUnknown},
        {"PNG signature then garbage",
         {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0},
         Image::Format::PNG,
         "as PNG"},
        {"TIFF magic in 4 bytes", {'I', 'I', 0x2A, 0}, Image::Format::UNKNOWN, kUnknown},
        {"little-endian TIFF without a directory",
         {'I', 'I', 0x2A, 0, 0, 0, 0, 0},
         Image::Format::TIFF,
         "as TIFF"},
        {"big-endian TIFF without a directory",
         {'M', 'M', 0, 0x2A, 0, 0, 0, 0},
         Image::Format::TIFF,
         "as TIFF"},
        {"WebP magic in 12 bytes",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
         Image::Format::UNKNOWN,
         kUnknown},
        {"WebP magic then nothing",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0},
         Image::Format::WEBP,
         "as WebP"},
        {"PVR version 2", withBytesAt(52, 44, {'P', 'V', 'R', '!'}), Image::Format::PVR, "as PVR"},
        {"PVR version 3", withBytesAt(52, 0, {'P', 'V', 'R', 3}), Image::Format::PVR, "as PVR"},
        {"PVR version 3 in 51 bytes", withBytesAt(51, 0, {'P', 'V', 'R', 3}), Image::Format::UNKNOWN,
         kUnknown},
        {"PKM", pkm, Image::Format::ETC, "as ETC"},
        {"PKM with a loose encoded width", loosePkm, Image::Format::UNKNOWN, kUnknown},
        {"DDS", withBytesAt(128, 0, {'D', 'D', 'S', ' '}), Image::Format::S3TC, "as S3TC"},
        {"DD alone", {'D', 'D'}, Image::Format::UNKNOWN, kUnknown},
        {"KTX", withBytesAt(64, 0, {0xAB, 'K', 'T', 'X'}), Image::Format::ATITC, "as ATITC"},
        {"KT alone", {0xAB, 'K', 'T'}, Image::Format::UNKNOWN, kUnknown},
        {"text", {'<', 'h', 't', 'm', 'l', '>'}, Image::Format::UNKNOWN, kUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        const Decoded decoded = decodeFile(c.bytes);
        EXPECT_FALSE(decoded.ok);
        EXPECT_EQ(decoded.fileType, c.fileType);
        // Each input logs exactly one line.
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(c.message), 1);
    }
}

TEST(ImageDetection, NoBytes) {
    test::LogCapture capture;
    Image image;
    const unsigned char byte = 0x89;
    // A null pointer with a length, and a real byte with a length of 0, are each refused with a
    // log line.
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    EXPECT_FALSE(image.initWithImageData(&byte, 0));
    EXPECT_EQ(capture.count("no bytes in image data"), 2);
}

// ---- Raw pixels ----

TEST(ImageRawData, CopiesWhatTheLengthCovers) {
    struct Case {
        const char* name;
        int width;
        int height;
        std::size_t length;
        bool ok;
    };
    // 2 × 2 RGBA needs 16 bytes; extra bytes are ignored, while a short buffer, a side of 0 or
    // below, or a side past the limit is refused.
    const Case cases[] = {
        {"2 x 2 in 16 bytes", 2, 2, 16, true},
        {"more bytes than needed", 2, 2, 20, true},
        {"one byte short", 2, 2, 15, false},
        {"no width", 0, 2, 16, false},
        {"negative height", 2, -2, 16, false},
        {"wider than the largest side", limits::kMaxImageSide + 1, 1, 4 * (limits::kMaxImageSide + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels(c.length);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Numbered bytes show the copy starts at the first byte and where it stops.
            pixels[i] = static_cast<unsigned char>(i);
        }
        test::LogCapture capture;
        Image image;
        // 8 bits a component, alpha already premultiplied.
        ASSERT_EQ(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), c.width, c.height,
                                        8, true),
                  c.ok);
        EXPECT_EQ(capture.lines().size(), c.ok ? 0u : 1u);
        if (c.ok) {
            EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
            EXPECT_TRUE(image.isPremultipliedAlpha());
            // Only 4 × width × height bytes are kept: the first 16 when 20 are given.
            EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()),
                      Bytes(pixels.begin(), pixels.begin() + 4 * c.width * c.height));
        }
    }
}

// ---- Saving ----

// What the PNG file itself holds, as libpng's simplified reader gives it.
struct PngFile {
    bool alpha = false;
    Bytes rgba;
};

PngFile readPngFile(const std::string& path) {
    png_image image{};
    // The simplified reader needs the version set before it reads.
    image.version = PNG_IMAGE_VERSION;
    PngFile file;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        // A file that cannot be opened gives no pixels and no alpha.
        return file;
    }
    // Records whether the file has alpha before the format is replaced with the RGBA layout to
    // read into.
    file.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // Room for the whole image in the requested layout; the row stride of 0 below means rows
    // packed tight.
    file.rgba.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, file.rgba.data(), 0, nullptr);
    return file;
}

using ImageSaving = ImageWithFolder;

// Premultiplied RGBA, as a render target leaves it.
const Bytes kPremultiplied = {100, 50, 25, 128, 0, 0, 0, 0, 10, 20, 30, 255, 255, 255, 255, 255};

TEST_F(ImageSaving, PngWithAlphaHoldsStraightColours) {
    Image image;
    // 16 bytes, 2 × 2, 8 bits a component, premultiplied.
    ASSERT_TRUE(image.initWithRawData(kPremultiplied.data(), 16, 2, 2, 8, true));
    // An upper-case extension still selects PNG.
    const std::string path = pathOf("picture.PNG");
    ASSERT_TRUE(image.saveToFile(path, false));

    const PngFile file = readPngFile(path);
    EXPECT_TRUE(file.alpha);
    // The file holds straight colours: 100 × 255 / 128 ≈ 199.2, within 1 of 200; the transparent
    // pixel stays all zeros.
    expectNear(file.rgba, {200, 100, 50, 128, 0, 0, 0, 0, 10, 20, 30, 255, 255, 255, 255, 255}, 1);

    Image reread;
    ASSERT_TRUE(reread.initWithImageFile(path));
    // Reading premultiplies again and gives back exactly the original bytes.
    EXPECT_EQ(Bytes(reread.getData(), reread.getData() + reread.getDataLen()), kPremultiplied);
}

TEST_F(ImageSaving, EncoderAndLayoutFollowTheNameAndTheRgbFlag) {
    struct Case {
        const char* name;
        bool toRGB;
        Image::Format fileType;
        PixelFormat format;
        Bytes pixel; // as decoded again
        int tolerance;
    };
    // toRGB drops alpha for PNG; JPEG always comes back RGB888 and follows the last extension, as
    // picture.png.jpg shows. The colours kept are the premultiplied 100, 50, 25, not straight
    // ones.
    const Case cases[] = {
        {"picture.png", false, Image::Format::PNG, PixelFormat::RGBA8888, {100, 50, 25, 128}, 0},
        {"picture.png", true, Image::Format::PNG, PixelFormat::RGB888, {100, 50, 25}, 0},
        {"picture.jpg", false, Image::Format::JPG, PixelFormat::RGB888, {100, 50, 25}, 4},
        {"picture.jpeg", true, Image::Format::JPG, PixelFormat::RGB888, {100, 50, 25}, 4},
        {"picture.png.jpg", false, Image::Format::JPG, PixelFormat::RGB888, {100, 50, 25}, 4},
    };
    const Bytes premultiplied = uniformPixels(8 * 8, {100, 50, 25, 128});
    Image image;
    // 256 bytes are 8 × 8 pixels of 4.
    ASSERT_TRUE(image.initWithRawData(premultiplied.data(), 256, 8, 8, 8, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.toRGB ? " to RGB" : ""));
        const std::string path = pathOf(c.name);
        ASSERT_TRUE(image.saveToFile(path, c.toRGB));
        Image reread;
        ASSERT_TRUE(reread.initWithImageFile(path));
        EXPECT_EQ(reread.getFileType(), c.fileType);
        EXPECT_EQ(reread.getRenderFormat(), c.format);
        expectNear(Bytes(reread.getData(), reread.getData() + reread.getDataLen()),
                   uniformPixels(64, c.pixel), c.tolerance);
    }
}

TEST_F(ImageSaving, RefusesWhatItCannotWrite) {
    // A grey PNG decodes to one byte a pixel, a layout the saver refuses.
    const Bytes greyPng = writePng({2, 1, PNG_COLOR_TYPE_GRAY, 8, {1, 2}});
    Image grey;
    ASSERT_TRUE(grey.initWithImageData(greyPng.data(), static_cast<ssize_t>(greyPng.size())));
    Image rgba;
    ASSERT_TRUE(rgba.initWithRawData(kPremultiplied.data(), 16, 2, 2, 8, true));
    Image empty;
    struct Case {
        const char* name;
        Image* image;
        std::string path;
        const char* message;
    };
    // A default-built image has no pixels; the missing folder fails when the file is opened, and
    // the log names the file.
    const Case cases[] = {
        {"grey pixels", &grey, pathOf("grey.png"), "only RGBA8888 and RGB888"},
        {"no pixels", &empty, pathOf("empty.png"), "only RGBA8888 and RGB888"},
        {"a missing folder", &rgba, pathOf("missing/picture.png"), "picture.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        EXPECT_FALSE(c.image->saveToFile(c.path, false));
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(c.message), 1);
        // A refused save leaves no file behind.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

// ---- Files ----

TEST_F(ImageWithFolder, FilesAreReadByTheirFullPath) {
    const Bytes png = rgbaPng();
    const std::string path = pathOf("sheet.png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

    Image image;
    ASSERT_TRUE(image.initWithImageFile(path));
    // The path is kept as given.
    EXPECT_EQ(image.getFilePath(), path);
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()),
              uniformPixels(4, kRgbaRowPremultiplied));
    Image threaded;
    // The other loader gives the same number of bytes.
    ASSERT_TRUE(threaded.initWithImageFileThreadSafe(path));
    EXPECT_EQ(threaded.getDataLen(), image.getDataLen());

    test::LogCapture capture;
    Image missing;
    EXPECT_FALSE(missing.initWithImageFile(pathOf("missing.png")));
    // At least one line names the missing file; more than one may.
    EXPECT_GE(capture.count("missing.png"), 1);
}

} // namespace
} // namespace kovra
