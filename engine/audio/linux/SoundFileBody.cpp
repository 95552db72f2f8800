// Tags around a sound file's container, and the start of an MPEG audio stream.
#include "engine/audio/linux/SoundFileBody.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <span>
#include <vector>

namespace kovra {
namespace {

// Past any ID3v2 tags: "ID3", a version, flags, a size in four 7-bit bytes, and a 10-byte footer
// when flagged. A tag that states more than the file holds is no tag.
std::size_t id3v2TagsEnd(const SoundBody& file) {
    constexpr std::size_t kHeader = 10;
    constexpr std::uint8_t kHasFooter = 0x10;
    SoundBodyReader reader(file);
    for (;;) {
        SoundBodyReader tag = reader;
        const std::uint8_t* header = tag.readBytes(kHeader);
        if (header == nullptr || std::memcmp(header, "ID3", 3) != 0) {
            return reader.position();
        }
        const std::size_t size =
            std::accumulate(header + 6, header + 10, std::size_t{0},
                            [](std::size_t sum, std::uint8_t byte) { return sum << 7 | (byte & 0x7Fu); });
        if (!tag.skip(size + ((header[5] & kHasFooter) != 0 ? kHeader : 0))) {
            return reader.position();
        }
        reader = tag;
    }
}

// An ID3v1 tag is the file's last 128 bytes, starting "TAG".
int64_t withoutId3v1Tag(const SoundBody& body) {
    constexpr int64_t kTagSize = 128;
    unsigned char tag[3] = {};
    if (body.size < kTagSize || body.read(body.size - kTagSize, tag, 3) != 3 ||
        std::memcmp(tag, "TAG", 3) != 0) {
        return body.size;
    }
    return body.size - kTagSize;
}

// How far past its start a body is searched for an MPEG stream's first frame.
constexpr std::size_t kMpegSearch = std::size_t{64} << 10;
// Bytes of the largest frame a header can state: layer II at 160 kbit/s and 8 kHz, padded.
constexpr std::size_t kLargestMpegFrame = 2881;

enum class MpegVersion { One, Two, TwoAndAHalf };

// Bytes of the frame the header opens; 0 for a free-format frame, whose size the header leaves out.
std::size_t mpegFrameSize(const unsigned char* header) {
    constexpr int kKilobitsPerSecond[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // version 1, layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // version 1, layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // version 1, layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // version 2, layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // version 2, layers II, III
    };
    constexpr int kRates[3] = {44100, 48000, 32000};
    const int versionBits = (header[1] >> 3) & 3;
    const MpegVersion version = versionBits == 3   ? MpegVersion::One
                                : versionBits == 2 ? MpegVersion::Two
                                                   : MpegVersion::TwoAndAHalf;
    const int layer = 4 - ((header[1] >> 1) & 3);
    const int padding = (header[2] >> 1) & 1;
    const int table = version == MpegVersion::One ? layer - 1 : (layer == 1 ? 3 : 4);
    const int kilobits = kKilobitsPerSecond[table][header[2] >> 4];
    const int rate = kRates[(header[2] >> 2) & 3] / (version == MpegVersion::One   ? 1
                                                     : version == MpegVersion::Two ? 2
                                                                                   : 4);
    if (layer == 1) {
        return static_cast<std::size_t>((12000 * kilobits / rate + padding) * 4);
    }
    const int samplesPerEighth = layer == 3 && version != MpegVersion::One ? 72 : 144;
    return static_cast<std::size_t>(samplesPerEighth * 1000 * kilobits / rate + padding);
}

} // namespace

SoundBody soundFileBody(const SoundBody& file) {
    SoundBody body = file.from(static_cast<int64_t>(id3v2TagsEnd(file)));
    body.size = withoutId3v1Tag(body);
    return body;
}

bool isMpegFrameHeader(const unsigned char* header) {
    if (header == nullptr || header[0] != 0xFF || (header[1] & 0xE0) != 0xE0) {
        return false;
    }
    const int version = (header[1] >> 3) & 3;
    const int layer = (header[1] >> 1) & 3;
    const int bitrate = header[2] >> 4;
    const int rate = (header[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

std::size_t oggLinkCount(const SoundBody& body, std::size_t limit) {
    constexpr std::size_t kPageHeader = 27;
    constexpr std::uint8_t kBeginsStream = 0x02;
    SoundBodyReader reader(body);
    std::size_t links = 0;
    bool inBeginnings = false;
    while (links <= limit) {
        const std::uint8_t* header = reader.readBytes(kPageHeader);
        if (header == nullptr || std::memcmp(header, "OggS", 4) != 0) {
            break;
        }
        const bool begins = (header[5] & kBeginsStream) != 0;
        const std::uint8_t* segments = reader.readBytes(header[26]);
        if (segments == nullptr) {
            break;
        }
        links += begins && !inBeginnings ? 1 : 0;
        inBeginnings = begins;
        if (!reader.skip(std::accumulate(segments, segments + header[26], std::size_t{0}))) {
            break;
        }
    }
    return links;
}

std::optional<std::size_t> mpegStreamStart(const SoundBody& stream) {
    constexpr std::size_t kHeader = 4;
    const std::vector<unsigned char> head = stream.head(kMpegSearch + kLargestMpegFrame + kHeader);
    const std::span<const unsigned char> body(head);
    const auto first = std::find_if(body.begin(), body.end(), [](unsigned char byte) { return byte != 0; });
    const auto start = static_cast<std::size_t>(first - body.begin());
    if (start >= kMpegSearch || body.size() - start < kHeader || !isMpegFrameHeader(body.data() + start)) {
        return std::nullopt;
    }
    const std::size_t frameSize = mpegFrameSize(body.data() + start);
    if (frameSize == 0) {
        return start;
    }
    // A stream of one frame, or one cut inside its second frame's header, has no second header.
    const std::size_t next = start + frameSize;
    if (next >= static_cast<std::size_t>(stream.size) ||
        static_cast<std::size_t>(stream.size) - next < kHeader) {
        return start;
    }
    return isMpegFrameHeader(body.data() + next) ? std::optional<std::size_t>(start) : std::nullopt;
}

} // namespace kovra
