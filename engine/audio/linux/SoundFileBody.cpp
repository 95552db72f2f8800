// Tags around a sound file's container, and the start of an MPEG audio stream.
#include "engine/audio/linux/SoundFileBody.h"

#include "engine/core/ByteReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_set>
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

constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

// A RIFF, RIFX or FORM form, and an AU's sample data, state their sizes in their first 12 bytes.
std::optional<int64_t> formEnd(const std::vector<unsigned char>& head) {
    ByteReader reader(head.data(), head.size());
    const auto is = [&head](const char* magic) {
        return std::memcmp(head.data(), magic, 4) == 0;
    };
    std::optional<std::uint32_t> size;
    int64_t end = 8;
    reader.skip(4);
    if (is("RIFF")) {
        size = reader.readU32LE();
    } else if (is("RIFX") || is("FORM")) {
        size = reader.readU32BE();
    } else if (is(".snd") || is("dns.")) {
        const bool bigEndian = head[0] == '.';
        end = (bigEndian ? reader.readU32BE() : reader.readU32LE()).value_or(0);
        size = bigEndian ? reader.readU32BE() : reader.readU32LE();
    }
    if (!size || *size == 0 || *size == kUnknownSize) {
        return std::nullopt;
    }
    return end + *size;
}

// 64-bit sizes after 16 or 20 bytes: a W64's counts its whole form, 0x7FFFFFFFFFFFFFFF when unknown;
// an RF64's, in the "ds64" chunk that must follow "WAVE", counts the form after its first 8 bytes.
std::optional<int64_t> largeFormEnd(const std::vector<unsigned char>& head) {
    constexpr std::uint8_t kW64Riff[] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11};
    constexpr std::size_t kW64SizeAt = 16;
    constexpr std::size_t kRf64SizeAt = 20;
    ByteReader reader(head.data(), head.size());
    int64_t end = 0;
    if (head.size() >= sizeof(kW64Riff) && std::memcmp(head.data(), kW64Riff, sizeof(kW64Riff)) == 0) {
        reader.seek(kW64SizeAt);
    } else if (head.size() >= 16 && std::memcmp(head.data(), "RF64", 4) == 0 &&
               std::memcmp(head.data() + 12, "ds64", 4) == 0) {
        reader.seek(kRf64SizeAt);
        end = 8;
    } else {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> low = reader.readU32LE();
    const std::optional<std::uint32_t> high = reader.readU32LE();
    if (!low || !high || *high >= 0x7FFFFFFFu) {
        return std::nullopt;
    }
    return end + (int64_t{*high} << 32 | *low);
}

// A CAF states no size of its own, only its chunks': where the chunk that holds byte `at` ends, or
// where the chunks before it end (a walk that meets no chunk there stops). Sample data of unknown
// size (-1) runs to the end of the file.
std::optional<int64_t> cafEnd(const SoundBody& body, int64_t at) {
    constexpr std::size_t kFileHeader = 8;
    SoundBodyReader reader(body);
    const std::uint8_t* magic = reader.readBytes(kFileHeader);
    if (magic == nullptr || std::memcmp(magic, "caff", 4) != 0) {
        return std::nullopt;
    }
    while (static_cast<int64_t>(reader.position()) < at) {
        const std::uint8_t* name = reader.readBytes(4);
        const bool isName = name != nullptr && isChunkName(name);
        const std::optional<std::uint32_t> high = reader.readU32BE();
        const std::optional<std::uint32_t> low = reader.readU32BE();
        if (!isName || !high || !low) {
            break;
        }
        const std::uint64_t size = std::uint64_t{*high} << 32 | *low;
        if (size > reader.remaining()) {
            return body.size;
        }
        reader.skip(static_cast<std::size_t>(size));
    }
    return static_cast<int64_t>(reader.position());
}

// Where the container the body begins with ends by the sizes it states, as far as byte `at`: a
// RIFF, RIFX, RF64, FORM or W64 form, an AU's sample data, the CAF chunk that holds `at`. None where
// the size is unknown (as written to a pipe) or the kind states none.
std::optional<int64_t> statedEnd(const SoundBody& body, int64_t at) {
    const std::vector<unsigned char> head = body.head(28);
    if (head.size() < 12) {
        return std::nullopt;
    }
    if (const std::optional<int64_t> end = formEnd(head)) {
        return end;
    }
    if (const std::optional<int64_t> end = largeFormEnd(head)) {
        return end;
    }
    return cafEnd(body, at);
}

// An ID3v1 tag is the file's last 128 bytes, starting "TAG", after the container: within what the
// container states as its own, they are its bytes.
int64_t withoutId3v1Tag(const SoundBody& body) {
    constexpr int64_t kTagSize = 128;
    unsigned char tag[3] = {};
    if (body.size < kTagSize || body.read(body.size - kTagSize, tag, 3) != 3 ||
        std::memcmp(tag, "TAG", 3) != 0) {
        return body.size;
    }
    const int64_t tagStart = body.size - kTagSize;
    return tagStart < statedEnd(body, tagStart).value_or(0) ? body.size : tagStart;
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

// The first bytes of a page's first packet, which name the codec of a stream the page begins
// ("\x01vorbis" and a version of 0, "OpusHead"); zeros past the page's end.
using CodecMagic = std::array<std::uint8_t, 8>;

CodecMagic codecMagic(const std::uint8_t* page, std::size_t size, std::size_t packetStart) {
    CodecMagic magic{};
    std::copy(page + packetStart, page + std::min(size, packetStart + magic.size()), magic.begin());
    return magic;
}

} // namespace

std::optional<SoundBody> waveMpegData(const SoundBody& body) {
    constexpr std::uint16_t kMpegLayers1And2 = 0x0050;
    constexpr std::uint16_t kMpegLayer3 = 0x0055;
    SoundBodyReader reader(body);
    const std::uint8_t* riff = reader.readBytes(12);
    if (riff == nullptr || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    bool mpeg = false;
    for (;;) {
        const std::uint8_t* name = reader.readBytes(4);
        const bool format = name != nullptr && std::memcmp(name, "fmt ", 4) == 0;
        const bool data = name != nullptr && std::memcmp(name, "data", 4) == 0;
        const std::optional<std::uint32_t> size = reader.readU32LE();
        if (!size) {
            return std::nullopt;
        }
        if (data) {
            const auto start = static_cast<int64_t>(reader.position());
            return mpeg ? std::optional<SoundBody>(
                              {body.source, body.start + start, std::min<int64_t>(*size, body.size - start)})
                        : std::nullopt;
        }
        SoundBodyReader chunk = reader;
        const std::optional<std::uint16_t> tag = format ? chunk.readU16LE() : std::nullopt;
        mpeg = format ? tag == kMpegLayers1And2 || tag == kMpegLayer3 : mpeg;
        if (!reader.skip(*size + (*size & 1u))) {
            return std::nullopt;
        }
    }
}

bool isChunkName(const std::uint8_t* name) {
    return std::all_of(name, name + 4, [](std::uint8_t letter) { return letter >= 0x20 && letter <= 0x7E; });
}

SoundBody soundFileBody(const SoundBody& file) {
    SoundBody body = file.from(static_cast<int64_t>(id3v2TagsEnd(file)));
    body.size = withoutId3v1Tag(body);
    return body;
}

bool beginsAsContainer(const SoundBody& body) {
    constexpr std::string_view kMagics[] = {"RIFF",
                                            "RIFX",
                                            "RF64",
                                            "riff",
                                            "FORM",
                                            "caff",
                                            ".snd",
                                            "dns.",
                                            "fLaC",
                                            "OggS",
                                            "Creative Voice File"};
    const std::vector<unsigned char> head = body.head(20);
    const std::string_view start(reinterpret_cast<const char*>(head.data()), head.size());
    return std::ranges::any_of(kMagics,
                               [&start](std::string_view magic) { return start.starts_with(magic); });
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

OggChain oggChain(const SoundBody& body) {
    constexpr std::size_t kPageHeader = 27;
    constexpr std::size_t kMaxSegments = 255;
    constexpr std::size_t kChecksumAt = 22;
    constexpr std::size_t kSerialAt = 14;
    constexpr std::uint8_t kBeginsStream = 0x02;
    constexpr std::uint8_t kEndsStream = 0x04;
    // Ogg's CRC-32: polynomial 0x04C11DB7, not reflected, over the page with its checksum zeroed.
    static constexpr std::array<std::uint32_t, 256> kCrc = [] {
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t index = 0; index < 256; ++index) {
            std::uint32_t crc = index << 24;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            }
            table[index] = crc;
        }
        return table;
    }();
    SoundBodyReader reader(body);
    OggChain chain;
    bool inBeginnings = false;
    std::unordered_set<std::uint32_t> unended; // serial numbers
    std::optional<CodecMagic> firstCodec;
    while (reader.remaining() > 0) {
        if (chain.links > kMaxOggLinks || unended.size() > kMaxOggLinks) {
            return chain;
        }
        // The page's header and table of segment sizes, copied: reading the page itself may refill
        // the reader's window under any bytes it answered before.
        std::array<std::uint8_t, kPageHeader + kMaxSegments> head{};
        const std::size_t headSize = std::min(head.size(), reader.remaining());
        const std::uint8_t* headBytes = SoundBodyReader(reader).readBytes(headSize);
        if (headBytes == nullptr) {
            chain.intact = false;
            break;
        }
        std::copy(headBytes, headBytes + headSize, head.begin());
        // A capture pattern the file's end cuts short still begins a page.
        if (std::memcmp(head.data(), "OggS", std::min<std::size_t>(4, headSize)) != 0) {
            chain.intact = false;
            break;
        }
        const std::size_t segmentCount = headSize >= kPageHeader ? head[kPageHeader - 1] : kMaxSegments;
        if (headSize < kPageHeader + segmentCount) {
            chain.intact = false;
            chain.cut = true;
            break;
        }
        const std::uint8_t flags = head[5];
        const std::uint32_t serial = ByteReader(head.data() + kSerialAt, 4).readU32LE().value_or(0);
        const std::uint8_t* segments = head.data() + kPageHeader;
        const std::size_t size =
            kPageHeader + segmentCount + std::accumulate(segments, segments + segmentCount, std::size_t{0});
        const std::uint8_t* bytes = reader.readBytes(size);
        if (bytes == nullptr) {
            chain.intact = false;
            chain.cut = true;
            break;
        }
        const bool begins = (flags & kBeginsStream) != 0;
        if (begins) {
            const CodecMagic codec = codecMagic(bytes, size, kPageHeader + segmentCount);
            firstCodec = firstCodec.value_or(codec);
            chain.mixed = chain.mixed || codec != *firstCodec;
        }
        if (begins && !inBeginnings) {
            ++chain.links;
            chain.linkStarts.push_back(static_cast<int64_t>(reader.position() - size));
        }
        chain.multiplexed = chain.multiplexed || (begins && inBeginnings);
        inBeginnings = begins;
        if (begins) {
            unended.insert(serial);
        }
        if ((flags & kEndsStream) != 0) {
            unended.erase(serial);
        }
        std::uint32_t crc = 0;
        for (std::size_t index = 0; index < size; ++index) {
            const bool checksum = index >= kChecksumAt && index < kChecksumAt + 4;
            crc = crc << 8 ^ kCrc[(crc >> 24 ^ (checksum ? 0u : bytes[index])) & 0xFFu];
        }
        chain.intact = chain.intact && ByteReader(bytes + kChecksumAt, 4).readU32LE() == crc;
    }
    chain.cut = chain.cut || !unended.empty();
    return chain;
}

namespace {

constexpr std::size_t kMpegHeader = 4;

// Whether an MPEG stream starts at `start` of the head of a body of `size` bytes: a frame header
// followed by another one, by the end of the body, or one the body cuts short (a stream of one
// frame, or one cut inside its second frame's header, has no second header). A free-format frame
// does not state its size.
bool mpegStreamAt(const std::vector<unsigned char>& head, std::size_t start, int64_t size) {
    if (head.size() - start < kMpegHeader || !isMpegFrameHeader(head.data() + start)) {
        return false;
    }
    const std::size_t frameSize = mpegFrameSize(head.data() + start);
    const std::size_t next = start + frameSize;
    if (frameSize == 0 || next >= static_cast<std::size_t>(size) ||
        static_cast<std::size_t>(size) - next < kMpegHeader) {
        return true;
    }
    return isMpegFrameHeader(head.data() + next);
}

} // namespace

std::optional<std::size_t> mpegStreamStart(const SoundBody& body) {
    const std::vector<unsigned char> head = body.head(kMpegSearch + kLargestMpegFrame + kMpegHeader);
    const auto first = std::find_if(head.begin(), head.end(), [](unsigned char byte) { return byte != 0; });
    const auto start = static_cast<std::size_t>(first - head.begin());
    return start < kMpegSearch && mpegStreamAt(head, start, body.size) ? std::optional<std::size_t>(start)
                                                                       : std::nullopt;
}

std::optional<std::size_t> mpegStreamPastOtherBytes(const SoundBody& body) {
    const std::vector<unsigned char> head = body.head(kMpegSearch + kLargestMpegFrame + kMpegHeader);
    for (std::size_t start = 0; start < kMpegSearch && start + kMpegHeader <= head.size(); ++start) {
        if (!isMpegFrameHeader(head.data() + start)) {
            continue;
        }
        const std::size_t next = start + mpegFrameSize(head.data() + start);
        if (next > start && next + kMpegHeader <= head.size() && isMpegFrameHeader(head.data() + next)) {
            return start;
        }
    }
    return std::nullopt;
}

namespace {

constexpr std::size_t kLargestSideInformation = 32;
constexpr std::size_t kTagFields = 16; // name, flags, frames, bytes
// The first bytes of a frame that can hold a tag.
constexpr std::size_t kTagHead = kMpegHeader + kLargestSideInformation + kTagFields;

// The tag in the first bytes of a frame (fewer at the end of a stream).
std::optional<MpegInfoTag> infoTagIn(const std::uint8_t* head, std::size_t size) {
    constexpr std::uint32_t kHasFrameCount = 0x1;
    constexpr std::uint32_t kHasByteCount = 0x2;
    if (size < kMpegHeader || !isMpegFrameHeader(head)) {
        return std::nullopt;
    }
    // After the side information: 17 or 32 bytes in MPEG-1, 9 or 17 in MPEG-2 and 2.5, the fewer in
    // mono.
    const bool mpeg1 = ((head[1] >> 3) & 3) == 3;
    const bool mono = (head[3] >> 6) == 3;
    const std::size_t sideInformation = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    ByteReader reader(head, size);
    const std::uint8_t* name = reader.skip(kMpegHeader + sideInformation) ? reader.readBytes(4) : nullptr;
    if (name == nullptr || (std::memcmp(name, "Xing", 4) != 0 && std::memcmp(name, "Info", 4) != 0)) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> fields = reader.readU32BE();
    const std::optional<std::uint32_t> frames = reader.readU32BE();
    const std::optional<std::uint32_t> bytes = reader.readU32BE();
    if (!fields || (*fields & kHasFrameCount) == 0 || frames.value_or(0) == 0) {
        return std::nullopt;
    }
    return MpegInfoTag{*frames, (*fields & kHasByteCount) != 0 ? bytes : std::nullopt};
}

} // namespace

std::optional<MpegInfoTag> mpegInfoTag(const SoundBody& stream) {
    const std::vector<unsigned char> head = stream.head(kTagHead);
    return infoTagIn(head.data(), head.size());
}

namespace {

// Whether the stream goes on past the bytes its tag counts by more than a frame.
bool goesOnPast(const SoundBody& stream, const MpegInfoTag& tag) {
    return tag.bytes && stream.size > int64_t{*tag.bytes} + static_cast<int64_t>(kLargestMpegFrame);
}

// The next file of a stream after a file's last byte: past its ID3v1 tag, the next one's ID3v2 tags
// and zero bytes; none where no MPEG stream starts there.
std::optional<SoundBody> nextMpegFile(const SoundBody& after) {
    constexpr int64_t kId3v1Size = 128;
    unsigned char tag[3] = {};
    const bool tagged = after.read(0, tag, 3) == 3 && std::memcmp(tag, "TAG", 3) == 0;
    const SoundBody untagged = tagged ? after.from(kId3v1Size) : after;
    const SoundBody next = untagged.from(static_cast<int64_t>(id3v2TagsEnd(untagged)));
    const std::optional<std::size_t> start = mpegStreamStart(next);
    return start ? std::optional<SoundBody>(next.from(static_cast<int64_t>(*start))) : std::nullopt;
}

// The frames of a stream walked from its first: where they stop, at a frame with a tag of its own (the
// first frame of another file) or at bytes that are no frame (tags, zero bytes, whatever follows),
// and how many come before. No stop where they run to the end; neither stop nor count where they
// cannot be walked (a free-format frame, whose size its header leaves out).
struct WalkedFrames {
    std::optional<int64_t> stop;
    std::optional<std::uint64_t> frames;
};

WalkedFrames walkFrames(const SoundBody& stream) {
    SoundBodyReader reader(stream);
    std::uint64_t frames = 0;
    // Each turn moves on by a frame, or ends.
    while (reader.remaining() >= kMpegHeader) {
        const std::size_t at = reader.position();
        const std::size_t headSize = std::min(kTagHead, reader.remaining());
        const std::uint8_t* head = SoundBodyReader(reader).readBytes(headSize);
        if (head == nullptr) {
            return {};
        }
        if (!isMpegFrameHeader(head) || (at > 0 && infoTagIn(head, headSize))) {
            return {static_cast<int64_t>(at), frames};
        }
        const std::size_t size = mpegFrameSize(head);
        if (size == 0 || !reader.skip(size)) {
            return {};
        }
        ++frames;
    }
    return {std::nullopt, frames};
}

// Where a run of files without tags, which decode as one stream, ends: where its frames stop at a
// tagged file, walked on past each untagged file that follows the stop (and the tags between). None
// where the run goes on to the end. Each turn moves on by a file.
std::optional<int64_t> untaggedRunEnd(const SoundBody& stream) {
    for (SoundBody file = stream;;) {
        const std::optional<int64_t> stop = walkFrames(file).stop;
        const std::optional<SoundBody> next = stop ? nextMpegFile(file.from(*stop)) : std::nullopt;
        if (!next) {
            return std::nullopt;
        }
        if (mpegInfoTag(*next)) {
            return file.start - stream.start + *stop;
        }
        file = *next;
    }
}

// The file a stream begins with, and the rest of the stream from the next file on. A tagged file ends
// where its frames stop at another file's start, whatever its tag's count of bytes says, or, where
// the frames go on (a next file without a tag of its own), where that count ends. A file without a
// tag ends where the run of untagged files it begins stops at a tagged file; untagged files back to
// back decode as one stream. None where the stream is one file.
std::optional<std::pair<SoundBody, SoundBody>> firstFile(const SoundBody& stream) {
    const std::optional<MpegInfoTag> tag = mpegInfoTag(stream);
    const std::optional<int64_t> counted = tag && tag->bytes && *tag->bytes > 0 && *tag->bytes < stream.size
                                               ? std::optional<int64_t>(*tag->bytes)
                                               : std::nullopt;
    const std::optional<int64_t> stop = tag ? walkFrames(stream).stop : untaggedRunEnd(stream);
    for (const std::optional<int64_t>& end : {stop, counted}) {
        const std::optional<SoundBody> next = end ? nextMpegFile(stream.from(*end)) : std::nullopt;
        if (next && (tag || mpegInfoTag(*next))) {
            return std::pair<SoundBody, SoundBody>{{stream.source, stream.start, *end}, *next};
        }
    }
    return std::nullopt;
}

} // namespace

// A tag whose count of bytes falls short of its file still counts it where the frames after it are
// as many as it says.
bool mpegFileCounted(const SoundBody& file) {
    const std::optional<MpegInfoTag> tag = mpegInfoTag(file);
    return tag && (!goesOnPast(file, *tag) || walkFrames(file).frames == std::uint64_t{tag->frames} + 1);
}

std::vector<SoundBody> mpegFiles(const SoundBody& stream, std::size_t most) {
    most = std::min(most, kMaxMpegFiles);
    std::vector<SoundBody> files;
    SoundBody rest = stream;
    while (files.size() + 1 < most) {
        const std::optional<std::pair<SoundBody, SoundBody>> split = firstFile(rest);
        if (!split) {
            break;
        }
        files.push_back(split->first);
        rest = split->second;
    }
    files.push_back(rest);
    return files;
}

} // namespace kovra
