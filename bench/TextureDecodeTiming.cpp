// Compressed textures: software decoding throughput per block format, in megapixels a second, and
// the time from a 1024 × 1024 file's bytes to an uploaded texture on the headless EGL surface, with
// the blocks uploaded as they are (the GPU takes the format) and decoded first (it is told it does
// not). Prints one line per row; --tiny decodes and loads 64 × 64 once.
#include "bench/HeadlessSurface.h"
#include "engine/core/Configuration.h"
#include "engine/platform/DxtAtcDecoder.h"
#include "engine/platform/Etc1Decoder.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/Image.h"
#include "engine/platform/PvrtcDecoder.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Texture2D.h"
#include "tests/support/TextureFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace kovra {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// Read by main: the square side in pixels, how many times each format is decoded, and how many
// times each file is loaded. main picks 64/1/1 for --tiny and 1024/10/5 otherwise.
struct Settings {
    int side;
    int decodeRepeats;
    int loadRepeats;
};

// Any bits make valid blocks in every format here.
Bytes noise(std::size_t size) {
    // The seed is fixed, so each run gets the same bytes.
    Bytes bytes(size);
    uint32_t state = 0x9E3779B9u;
    for (unsigned char& byte : bytes) {
        // Xorshift with shifts of 13, 17 and 5; each byte takes the top eight bits of the state.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// Uses the steady clock, so a change to the wall clock cannot skew a timing.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One row of the decoding table. blocks sizes the encoded level through levelByteCount, and
// bytesPerPixel sizes the output buffer.
struct DecodeRow {
    const char* format;
    PixelFormat blocks; // for the level's size
    int bytesPerPixel;  // decoded
    std::function<bool(const Bytes& encoded, unsigned char* decoded, int side)> decode;
};

void timeDecoding(const Settings& settings) {
    // Each factory captures its flag and returns a lambda with the common decode signature, so one
    // loop can drive every row.
    const auto s3tc = [](S3TCDecodeFlag flag) {
        return [flag](const Bytes& encoded, unsigned char* decoded, int side) {
            return s3tc_decode(encoded.data(), encoded.size(), decoded, side, side, flag);
        };
    };
    const auto atc = [](ATITCDecodeFlag flag) {
        return [flag](const Bytes& encoded, unsigned char* decoded, int side) {
            return atitc_decode(encoded.data(), encoded.size(), decoded, side, side, flag);
        };
    };
    const auto pvrtc = [](bool twoBit) {
        return [twoBit](const Bytes& encoded, unsigned char* decoded, int side) {
            return PVRTDecompressPVRTC(encoded.data(), encoded.size(), side, side, decoded, twoBit);
        };
    };
    // Every row decodes to 4 bytes a pixel except ETC1, which writes 3 with a row stride of side *
    // 3.
    const DecodeRow rows[] = {
        {"DXT1", PixelFormat::S3TC_DXT1, 4, s3tc(S3TCDecodeFlag::DXT1)},
        {"DXT3", PixelFormat::S3TC_DXT3, 4, s3tc(S3TCDecodeFlag::DXT3)},
        {"DXT5", PixelFormat::S3TC_DXT5, 4, s3tc(S3TCDecodeFlag::DXT5)},
        {"ATC_RGB", PixelFormat::ATC_RGB, 4, atc(ATITCDecodeFlag::ATC_RGB)},
        {"ATC_EXPLICIT_ALPHA", PixelFormat::ATC_EXPLICIT_ALPHA, 4, atc(ATITCDecodeFlag::ATC_EXPLICIT_ALPHA)},
        {"ATC_INTERPOLATED_ALPHA", PixelFormat::ATC_INTERPOLATED_ALPHA, 4,
         atc(ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA)},
        {"ETC1", PixelFormat::ETC, 3,
         [](const Bytes& encoded, unsigned char* decoded, int side) {
             const auto s = static_cast<uint32_t>(side);
             // Only a zero return counts as success here, which turns the result into the bool the
             // other rows give.
             return etc1_decode_image(encoded.data(), encoded.size(), decoded, s, s, 3, s * 3) == 0;
         }},
        {"PVRTC4", PixelFormat::PVRTC4A, 4, pvrtc(false)},
        {"PVRTC2", PixelFormat::PVRTC2A, 4, pvrtc(true)},
    };
    const int side = settings.side;
    for (const DecodeRow& row : rows) {
        // Exactly one level of the row's block format at side × side, so the decoder never runs
        // short of input.
        const Bytes encoded = noise(static_cast<std::size_t>(levelByteCount(row.blocks, side, side)));
        Bytes decoded(static_cast<std::size_t>(side) * side * row.bytesPerPixel);
        // The noise and the output buffer are made before this point, so only the decode loop is
        // timed.
        const Clock::time_point start = Clock::now();
        bool ok = true;
        for (int i = 0; i < settings.decodeRepeats; ++i) {
            // The decode is called before the && so every repeat still runs after a failure.
            // Written as ok && decode, it would stop decoding at the first failure and inflate the
            // rate.
            ok = row.decode(encoded, decoded.data(), side) && ok;
        }
        const double seconds = secondsSince(start);
        // For example, 1024 × 1024 × 10 / 1e6 gives 10.49 megapixels, which is then divided by the
        // elapsed seconds.
        const double megapixels = static_cast<double>(side) * side * settings.decodeRepeats / 1e6;
        std::printf("format=%s side=%d mpix_per_s=%.1f%s\n", row.format, side, megapixels / seconds,
                    ok ? "" : " FAILED");
    }
}

// File bytes to an uploaded texture, the GPU finished; the fastest of the repeats, in milliseconds.
double loadMilliseconds(const Bytes& file, int repeats, PixelFormat& uploaded) {
    // Starts huge so the first repeat replaces it. With no repeats it is returned as is, and
    // uploaded keeps the caller's value.
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        // Each timed repeat includes decoding the file, creating the texture and waiting for the
        // GPU.
        const Clock::time_point start = Clock::now();
        Image image;
        Texture2D texture;
        if (!image.initWithImageData(file.data(), static_cast<ssize_t>(file.size())) ||
            !texture.initWithImage(&image)) {
            // A failure reports NONE and 0 ms rather than a partial timing.
            uploaded = PixelFormat::NONE;
            return 0.0;
        }
        // Without waiting for the GPU, the time would cover only queuing the upload, not its
        // completion.
        KV_GL(Finish());
        best = std::min(best, secondsSince(start) * 1000.0);
        // The texture's own format shows whether the blocks went up compressed or were decoded
        // first.
        uploaded = texture.getPixelFormat();
    }
    return best;
}

void timeLoading(const Settings& settings) {
    // Each file holds one level of noise sized for its block format. DXT1 and DXT5 sit in a DDS
    // container, ETC1 in a PVR3 one.
    const int side = settings.side;
    const struct {
        const char* format;
        Bytes file;
    } files[] = {
        {"DXT1",
         test::ddsFile("DXT1", side, side, 1,
                       noise(static_cast<std::size_t>(levelByteCount(PixelFormat::S3TC_DXT1, side, side))))},
        {"DXT5",
         test::ddsFile("DXT5", side, side, 1,
                       noise(static_cast<std::size_t>(levelByteCount(PixelFormat::S3TC_DXT5, side, side))))},
        {"ETC1",
         test::pvr3File(6, side, side, 1,
                        noise(static_cast<std::size_t>(levelByteCount(PixelFormat::ETC, side, side))))},
    };
    // Queried once. The copy with its extensions cleared makes the Configuration see no
    // compression support, so the load has to decode.
    const GPUInfo gpu = queryGPUInfo();
    GPUInfo withoutCompression = gpu;
    withoutCompression.extensions.clear();
    for (const auto& file : files) {
        // Each file is loaded first with the real GPU info, then with the stripped copy. The last
        // gathered info stays in the Configuration after the loop.
        for (const bool compressed : {true, false}) {
            Configuration::getInstance()->gatherGPUInfo(compressed ? gpu : withoutCompression);
            PixelFormat uploaded = PixelFormat::NONE;
            const double ms = loadMilliseconds(file.file, settings.loadRepeats, uploaded);
            std::printf("load=%s side=%d path=%s texture_format=%d ms=%.2f\n", file.format, side,
                        compressed ? "compressed" : "decoded", static_cast<int>(uploaded), ms);
        }
    }
}

} // namespace
} // namespace kovra

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    // Only the first argument is compared; anything else gives the full settings.
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    const kovra::Settings settings = tiny ? kovra::Settings{64, 1, 1} : kovra::Settings{1024, 10, 5};
    // Decoding needs no GL context, so it runs and prints before the surface is made. A surface
    // failure still returns 1 after those rows.
    kovra::timeDecoding(settings);
    const auto surface = kovra::bench::createHeadlessSurface(64, 64, "TextureDecodeTiming");
    if (surface == nullptr) {
        return 1;
    }
    kovra::GLProgramCache::getInstance(); // built before timing: the first upload would pay for it
    kovra::timeLoading(settings);
    return 0;
}
