// What a picture costs against the bytes that carry it: the two tiny JPEGs of the image fuzz corpus
// that declare 12,288 × 13,568 pixels (time to refusal, peak memory above the baseline), beside the
// floor of a 16 × 16 JPEG decoded in the same run; and the flattest picture each format's own encoder
// writes at the largest side, its pixels a byte against the reader's bound, decoded whole. Prints one
// line per row; --tiny makes the flat pictures 256 pixels a side.
#include "bench/ProcessMemory.h"
#include "engine/core/Limits.h"
#include "engine/platform/Image.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// Reads the whole file into bytes; a path that cannot be opened gives an empty vector, which
// timeSamples reports as a missing sample.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Called just before each decode, so that the peak read afterwards covers the decode rather than
// anything earlier in the run.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One decode's result: whether Image accepted the bytes, the wall time in milliseconds, and the
// peak resident megabytes minus the resident size read before the decode.
struct Outcome {
    bool decoded;
    double ms;
    double peakMbAboveBaseline;
};

// One decode of the bytes, with the most memory resident during it beyond what was before.
Outcome decodeOnce(const Bytes& file) {
    // The baseline is read before the peak is reset, so the difference counts only the growth
    // during the decode.
    const double before = bench::residentMb();
    resetPeakResident();
    const Clock::time_point start = Clock::now();
    Outcome outcome{};
    {
        Image image;
        outcome.decoded = image.initWithImageData(file.data(), static_cast<ssize_t>(file.size()));
    }
    outcome.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    outcome.peakMbAboveBaseline = bench::peakResidentMb() - before;
    return outcome;
}

// ---- Flat pictures, written a row at a time ----

enum class JpegCoding { Fitted, Progressive, ArithmeticProgressive };

// Writes a side × side JPEG in which every sample is 77, passing one shared row per scanline;
// libjpeg's memory destination allocates the output, which is copied out and then freed.
Bytes flatJpeg(int side, int components, JpegCoding coding) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(side);
    encoder.image_height = static_cast<JDIMENSION>(side);
    encoder.input_components = components;
    // One component is grey; any other count is fed as RGB, which the default settings store as
    // YCbCr with 4:2:0 subsampling.
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 75, TRUE);
    // Arithmetic coding fits its own statistics.
    encoder.arith_code = coding == JpegCoding::ArithmeticProgressive ? TRUE : FALSE;
    // With Huffman coding, the tables are computed from this picture instead of the standard ones.
    encoder.optimize_coding = encoder.arith_code ? FALSE : TRUE;
    // Both progressive codings use libjpeg's simple progression script, so the picture is spread
    // over several scans.
    if (coding != JpegCoding::Fitted) {
        jpeg_simple_progression(&encoder);
    }
    jpeg_start_compress(&encoder, TRUE);
    Bytes row(static_cast<std::size_t>(side) * components, 77);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The write callback appends each piece of encoded output to the vector that flatPng registered as
// the io pointer.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output is only ever held in the vector, so a flush has nothing to push.
void flushNothing(png_structp) {}

// A side × side PNG of zero bytes at the given colour type and depth, deflated at zlib's highest
// level.
Bytes flatPng(int side, int colorType, int bitDepth, int channels) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), bitDepth,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A row's length is rounded up to whole bytes: side 256 with one 1-bit channel gives (256 + 7)
    // / 8 = 32 bytes.
    Bytes row((static_cast<std::size_t>(side) * channels * bitDepth + 7) / 8, 0);
    for (int y = 0; y < side; ++y) {
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The encoder takes the whole picture.
Bytes flatWebp(int side, bool lossless) {
    // Every byte is 77, alpha included, and the stride is four bytes a pixel.
    const Bytes rgba(static_cast<std::size_t>(side) * side * 4, 77);
    uint8_t* encoded = nullptr;
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), side, side, side * 4, &encoded)
                                      : WebPEncodeRGBA(rgba.data(), side, side, side * 4, 75.0f, &encoded);
    // The encoded bytes are copied out of libwebp's buffer, which is returned with libwebp's own
    // free.
    Bytes out(encoded, encoded + size);
    WebPFree(encoded);
    return out;
}

// libtiff writes to files only.
Bytes flatTiff(int side, int bitsPerSample, uint16_t compression) {
    // The process id keeps runs that happen at the same time from sharing the scratch file.
    const std::string path = "/tmp/kovra-image-bounds-" + std::to_string(getpid()) + ".tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // libtiff picks the rows per strip for this row width.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    Bytes row((static_cast<std::size_t>(side) * bitsPerSample + 7) / 8, 0);
    for (int y = 0; y < side; ++y) {
        TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tiff);
    // The finished file is read back into memory, then removed.
    Bytes out = readFile(path);
    std::remove(path.c_str());
    return out;
}

// ---- Rows ----

void printRow(const char* picture, const Bytes& file, uint64_t pixels, const char* bound) {
    // The decode runs first and the row reports it; pixels_a_byte is the pixel count over the file
    // size, so 256 pixels in a 128-byte file would print 2.
    const Outcome outcome = decodeOnce(file);
    std::printf("picture=\"%s\" bytes=%zu pixels=%llu pixels_a_byte=%.0f bound=\"%s\" decoded=%s ms=%.2f "
                "peak_mb_above_baseline=%.1f\n",
                picture, file.size(), static_cast<unsigned long long>(pixels),
                static_cast<double>(pixels) / static_cast<double>(file.size()), bound,
                outcome.decoded ? "yes" : "no", outcome.ms, outcome.peakMbAboveBaseline);
}

void timeSamples() {
    // Each sample declares 12,288 × 13,568 = 166,723,584 pixels, computed in 64 bits.
    const uint64_t declared = uint64_t{12288} * 13568;
    // The floor is a 16 × 16 RGB JPEG.
    const Bytes floor = flatJpeg(16, 3, JpegCoding::Fitted);
    decodeOnce(floor); // opens libjpeg, which the floor should not pay for
    printRow("floor: 16 x 16 JPEG", floor, 256, "2048 a byte");
    for (const char* sample :
         {"a1390c960a4aed8e611d3475e772d2378ea5fe4e", "1c328f3cca7e93ef8ea36fb85cd09ba9d9afca47"}) {
        // The corpus folder comes from the KOVRA_IMAGE_CORPUS macro set at build time.
        const Bytes file = readFile(std::string(KOVRA_IMAGE_CORPUS) + "/" + sample);
        if (file.empty()) {
            std::printf("sample %s is missing\n", sample);
            continue;
        }
        // The label is chosen by size alone: a 215-byte file is the CMYK sample, and any other
        // size is the YCbCr one.
        printRow(file.size() == 215 ? "sample: 215-byte CMYK JPEG" : "sample: 184-byte YCbCr JPEG", file,
                 declared, "2048 a byte");
    }
}

// The file with its last scan repeated: each repeat a pass over the picture for a few bytes.
Bytes withLastScanRepeated(const Bytes& file, int times) {
    // 0xFF 0xDA opens a scan; the search stops before the last two bytes, which are taken as the
    // end-of-image marker.
    const Bytes startOfScan = {0xFF, 0xDA};
    const auto lastScan = std::find_end(file.begin(), file.end() - 2, startOfScan.begin(), startOfScan.end());
    // Everything before the end marker is kept, the last scan from its marker up to the end marker
    // is appended the given number of times, and 0xFF 0xD9 closes the file; with 490 repeats the
    // last scan appears 491 times.
    Bytes repeated(file.begin(), file.end() - 2);
    for (int i = 0; i < times; ++i) {
        repeated.insert(repeated.end(), lastScan, file.end() - 2);
    }
    repeated.insert(repeated.end(), {0xFF, 0xD9});
    return repeated;
}

void printFlatRow(const char* picture, const Bytes& file, int side, const char* bound) {
    // The side is squared in 64 bits before the row is printed.
    printRow(picture, file, static_cast<uint64_t>(side) * static_cast<uint64_t>(side), bound);
}

void timeFlatPictures(int side) {
    // A progressive picture's coefficients are held whole, within the cap of any unpacked data, which
    // 8192 a side fits; WebP's sides stop at 16383.
    const int progressiveSide = std::min(side, 8192);
    const int webpSide = std::min(side, 16383);
    // The pictures without a progressive or WebP cap are written at the full side.
    printFlatRow("JPEG grey, fitted tables", flatJpeg(side, 1, JpegCoding::Fitted), side, "2048 a byte");
    const Bytes progressiveGrey = flatJpeg(progressiveSide, 1, JpegCoding::Progressive);
    printFlatRow("JPEG grey, progressive", progressiveGrey, progressiveSide, "2048 a byte");
    // This row reuses the progressive grey picture, so the extra scans are its only difference
    // from the row above.
    printFlatRow("JPEG grey, progressive, last scan 490 times more",
                 withLastScanRepeated(progressiveGrey, 490), progressiveSide, "32 passes");
    printFlatRow("JPEG 4:2:0, progressive", flatJpeg(progressiveSide, 3, JpegCoding::Progressive),
                 progressiveSide, "2048 a byte");
    printFlatRow("JPEG 4:2:0, arithmetic progressive",
                 flatJpeg(progressiveSide, 3, JpegCoding::ArithmeticProgressive), progressiveSide,
                 "2048 a byte");
    printFlatRow("PNG 1-bit grey", flatPng(side, PNG_COLOR_TYPE_GRAY, 1, 1), side, "rows 1032 a byte");
    printFlatRow("PNG 8-bit RGBA", flatPng(side, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4), side, "rows 1032 a byte");
    printFlatRow("WebP lossless", flatWebp(webpSide, true), webpSide, "65536 a byte");
    printFlatRow("WebP lossy", flatWebp(webpSide, false), webpSide, "65536 a byte");
    printFlatRow("TIFF bilevel, group 4", flatTiff(side, 1, COMPRESSION_CCITTFAX4), side, "16384 a byte");
    printFlatRow("TIFF grey, deflated", flatTiff(side, 8, COMPRESSION_ADOBE_DEFLATE), side, "16384 a byte");
}

} // namespace
} // namespace kovra

// Only --tiny as the first argument is recognised; the samples are timed first, then the flat
// pictures.
int main(int argc, char** argv) {
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    kovra::timeSamples();
    // With --tiny the side is 256, below both caps, so every flat picture is 256 a side; otherwise
    // it is the largest side the limits allow.
    kovra::timeFlatPictures(tiny ? 256 : kovra::limits::kMaxImageSide);
    return 0;
}
