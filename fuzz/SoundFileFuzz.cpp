// Fuzzes the sound-file loaders over bytes in memory: both readers take any input and either fail
// cleanly or yield PCM whose size is a whole number of frames of the format they report.
#include "engine/audio/linux/SoundFileLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int bytesPerFrame(int format) {
    switch (format) {
    case 0x1100: // mono 8
        return 1;
    case 0x1101: // mono 16
    case 0x1102: // stereo 8
        return 2;
    case 0x1103: // stereo 16
        return 4;
    default:
        return 0;
    }
}

void check(const std::optional<kovra::KAAudioData>& data) {
    if (!data) {
        return;
    }
    const int frameBytes = bytesPerFrame(data->format);
    if (frameBytes == 0 || data->bytes.empty() || data->bytes.size() % frameBytes != 0 ||
        data->frequency <= 0) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    check(kovra::KAloadWaveAudioDataFromMemory(data, size));
    const std::optional<kovra::KAAudioData> converted = kovra::KAloadCafAudioDataFromMemory(data, size);
    check(converted);
    if (converted && converted->format != 0x1101 && converted->format != 0x1103) {
        std::abort();
    }
    return 0;
}
