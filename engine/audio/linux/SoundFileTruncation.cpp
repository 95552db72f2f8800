// One reader per kind of sound file, each walking its headers with the bounded reader of a body,
// whether in memory or on disk.
#include "engine/audio/linux/SoundFileTruncation.h"

#include "engine/audio/linux/SoundFileBody.h"
#include "engine/audio/linux/SoundSource.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

namespace kovra {
namespace {

// The size a container written to a pipe declares: "up to the end of the file".
constexpr std::uint32_t kUnknownChunkSize = 0xFFFFFFFFu;

// A chunk's name, or a magic number, copied out of the reader's window.
using Tag = std::array<std::uint8_t, 4>;

std::optional<Tag> readTag(SoundBodyReader& reader) {
    const std::uint8_t* bytes = reader.readBytes(4);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    return Tag{bytes[0], bytes[1], bytes[2], bytes[3]};
}

bool tagIs(const std::optional<Tag>& tag, const char* name) {
    return tag && std::memcmp(tag->data(), name, 4) == 0;
}

bool isName(const std::optional<Tag>& tag) {
    return tag && isChunkName(tag->data());
}

std::optional<std::uint32_t> readU32(SoundBodyReader& reader, bool bigEndian) {
    return bigEndian ? reader.readU32BE() : reader.readU32LE();
}

std::optional<std::uint64_t> readU64(SoundBodyReader& reader, bool bigEndian) {
    const std::optional<std::uint32_t> first = readU32(reader, bigEndian);
    const std::optional<std::uint32_t> second = readU32(reader, bigEndian);
    if (!first || !second) {
        return std::nullopt;
    }
    return bigEndian ? std::uint64_t{*first} << 32 | *second : std::uint64_t{*second} << 32 | *first;
}

// ---- Chunked containers: a form of chunks, one of which holds the samples ----

// A chunk's header as its container states it.
struct Chunk {
    std::uint64_t size; // of its body
    bool toTheEnd;      // sample data of unknown size, which runs to the end of the file
};

// Whether a chunk that starts within the form runs past the file's end. A chunk header that cannot
// be read ends the walk: cut when the form states more than the file holds and too few bytes are
// left for a header; otherwise without a verdict, the walk having lost its way or reached the
// file's end. `readChunk` reads a chunk's header, `skipPadding` what follows its body.
template <class ReadChunk, class SkipPadding>
bool chunkRunsPastTheEnd(SoundBodyReader reader, std::uint64_t formEnd, std::size_t chunkHeader,
                         ReadChunk readChunk, SkipPadding skipPadding) {
    while (reader.position() < formEnd) {
        const std::size_t headerAt = reader.position();
        const std::optional<Chunk> chunk = readChunk(reader);
        if (!chunk) {
            return formEnd > reader.size() && headerAt < reader.size() &&
                   reader.size() - headerAt < chunkHeader;
        }
        if (chunk->toTheEnd) {
            return false;
        }
        if (chunk->size > reader.remaining()) {
            return true;
        }
        reader.skip(static_cast<std::size_t>(chunk->size));
        skipPadding(reader, chunk->size);
    }
    return false;
}

// Where a form ends that states its size after `start` bytes: bytes after it (a tag appended to the
// file) are none of its chunks. A form of unknown size (0, or 0xFFFFFFFF as written to a pipe) ends
// with the file.
std::uint64_t formEnd(std::uint64_t start, std::uint64_t statedSize, std::size_t fileSize) {
    return statedSize == 0 || statedSize >= kUnknownChunkSize ? fileSize : start + statedSize;
}

struct ChunkedContainer {
    const char* form;       // the outer chunk
    const char* kind;       // what the form holds
    const char* sampleData; // the chunk of the samples
    bool bigEndian;
};

constexpr ChunkedContainer kChunkedContainers[] = {
    {"RIFF", "WAVE", "data", false}, {"RIFX", "WAVE", "data", true}, {"RF64", "WAVE", "data", false},
    {"FORM", "AIFF", "SSND", true},  {"FORM", "AIFC", "SSND", true}, {"FORM", "8SVX", "BODY", true},
    {"FORM", "16SV", "BODY", true},
};

// An RF64 declares its sample data's size unknown in the chunk itself and gives it in "ds64", after
// the size of the whole file.
std::optional<std::uint64_t> largeDataSize(SoundBodyReader ds64) {
    return ds64.skip(8) ? readU64(ds64, false) : std::nullopt;
}

// Chunks are padded to an even length with a byte of any value. Some writers leave it out: then a
// chunk that fits in the file follows the body at once, where after the pad byte none does.
void skipPadByte(SoundBodyReader& reader, std::uint64_t size, bool bigEndian) {
    if ((size & 1u) == 0) {
        return;
    }
    const auto chunkFits = [bigEndian](SoundBodyReader at) {
        const std::optional<Tag> tag = readTag(at);
        const std::optional<std::uint32_t> chunkSize = readU32(at, bigEndian);
        return isName(tag) && chunkSize && *chunkSize <= at.remaining();
    };
    SoundBodyReader padded = reader;
    const bool padLeftOut = chunkFits(reader) && !(padded.skip(1) && chunkFits(padded));
    if (!padLeftOut) {
        reader.skip(std::min<std::size_t>(1, reader.remaining()));
    }
}

bool chunkedContainerCut(SoundBodyReader reader) {
    const std::optional<Tag> form = readTag(reader);
    SoundBodyReader formSize = reader;
    const bool sized = reader.skip(4);
    const std::optional<Tag> kind = readTag(reader);
    const auto* container = std::ranges::find_if(kChunkedContainers, [&](const ChunkedContainer& entry) {
        return tagIs(form, entry.form) && tagIs(kind, entry.kind);
    });
    if (!sized || container == std::end(kChunkedContainers)) {
        return false;
    }
    const bool bigEndian = container->bigEndian;
    std::uint64_t largeSize = kUnknownChunkSize;
    const auto readChunk = [&](SoundBodyReader& chunks) -> std::optional<Chunk> {
        const std::optional<Tag> tag = readTag(chunks);
        const std::optional<std::uint32_t> size = readU32(chunks, bigEndian);
        if (!isName(tag) || !size) {
            return std::nullopt;
        }
        if (tagIs(tag, "ds64")) {
            largeSize = largeDataSize(chunks).value_or(kUnknownChunkSize);
        }
        if (!tagIs(tag, container->sampleData)) {
            return Chunk{*size, false};
        }
        const std::uint64_t dataSize = *size == kUnknownChunkSize ? largeSize : *size;
        return Chunk{dataSize, dataSize == kUnknownChunkSize};
    };
    constexpr std::size_t kChunkHeader = 8;
    const std::uint64_t end = formEnd(8, readU32(formSize, bigEndian).value_or(0), reader.size());
    const auto skipPadding = [bigEndian](SoundBodyReader& chunks, std::uint64_t size) {
        skipPadByte(chunks, size, bigEndian);
    };
    return chunkRunsPastTheEnd(reader, end, kChunkHeader, readChunk, skipPadding);
}

// ---- W64: a WAV of 16-byte chunk names and 64-bit sizes that count the chunk's header ----

using Guid = std::array<std::uint8_t, 16>;

constexpr Guid kW64Riff = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                           0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr Guid kW64Wave = {'w',  'a',  'v',  'e',  0xF3, 0xAC, 0xD3, 0x11,
                           0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr std::uint64_t kW64ChunkHeader = 24;
// The size of a chunk written to a pipe, "up to the end of the file".
constexpr std::uint64_t kW64UnknownSize = 0x7FFFFFFFFFFFFFFF;

bool guidIs(const std::uint8_t* guid, const Guid& expected) {
    return guid != nullptr && std::equal(expected.begin(), expected.end(), guid);
}

// Chunks are aligned to 8 bytes.
void skipToAlignment(SoundBodyReader& reader, std::uint64_t size) {
    reader.skip(std::min<std::size_t>((8 - size % 8) % 8, reader.remaining()));
}

// A file that starts as a W64 but ends inside its 40-byte header is cut.
bool w64Cut(SoundBodyReader reader) {
    const std::uint8_t* riff = reader.readBytes(16);
    if (riff == nullptr || !guidIs(riff, kW64Riff)) {
        return false;
    }
    const std::optional<std::uint64_t> riffSize = readU64(reader, false);
    const std::uint8_t* wave = reader.readBytes(16);
    if (!riffSize || wave == nullptr) {
        return true;
    }
    if (!guidIs(wave, kW64Wave)) {
        return false;
    }
    const auto readChunk = [](SoundBodyReader& chunks) -> std::optional<Chunk> {
        const std::uint8_t* name = chunks.readBytes(16);
        const std::optional<std::uint64_t> size = readU64(chunks, false);
        if (name == nullptr || !size || *size < kW64ChunkHeader) {
            return std::nullopt;
        }
        return Chunk{*size - kW64ChunkHeader, *size == kW64UnknownSize};
    };
    const std::uint64_t end =
        *riffSize == kW64UnknownSize ? reader.size() : formEnd(0, *riffSize, reader.size());
    return chunkRunsPastTheEnd(reader, end, kW64ChunkHeader, readChunk, skipToAlignment);
}

// ---- CAF: "caff", a version and flags, then chunks of a name and a 64-bit size, unpadded ----

bool cafCut(SoundBodyReader reader) {
    if (!tagIs(readTag(reader), "caff") || !reader.skip(4)) {
        return false;
    }
    const auto readChunk = [](SoundBodyReader& chunks) -> std::optional<Chunk> {
        const std::optional<Tag> tag = readTag(chunks);
        const std::optional<std::uint64_t> size = readU64(chunks, true);
        if (!isName(tag) || !size) {
            return std::nullopt;
        }
        // Only the sample data may be of unknown size, -1.
        if (*size == ~std::uint64_t{0}) {
            return tagIs(tag, "data") ? std::optional<Chunk>({0, true}) : std::nullopt;
        }
        return Chunk{*size, false};
    };
    // No size bounds the form, and writers may leave a byte after the last chunk (libsndfile does
    // after samples of odd size): bytes too few for a header say nothing.
    constexpr std::size_t kChunkHeader = 12;
    return chunkRunsPastTheEnd(reader, reader.size(), kChunkHeader, readChunk,
                               [](SoundBodyReader&, std::uint64_t) {});
}

// ---- AU: ".snd", then the data's offset and size ----

// Big-endian; "dns." marks the same header little-endian. The header (24 bytes: the magic, the
// offset, the size, the coding, the rate and the channels) ends where the data begins.
bool auDataCut(SoundBodyReader reader) {
    constexpr std::size_t kHeader = 24;
    const std::optional<Tag> magic = readTag(reader);
    const bool bigEndian = tagIs(magic, ".snd");
    if (!bigEndian && !tagIs(magic, "dns.")) {
        return false;
    }
    const std::optional<std::uint32_t> offset = readU32(reader, bigEndian);
    const std::optional<std::uint32_t> declared = readU32(reader, bigEndian);
    if (!offset || !declared || reader.size() < kHeader || *offset > reader.size()) {
        return true;
    }
    return *declared != kUnknownChunkSize && *declared > reader.size() - *offset;
}

// ---- VOC: a signature, the first block's offset, then blocks of a type and a 24-bit size ----

constexpr std::uint8_t kTerminator = 0;
constexpr std::uint8_t kLastBlockType = 9;
constexpr std::uint8_t kSoundWithLayout = 9; // rate, bits, channels and coding, then the samples
// sox states its 16-bit blocks 8 bytes short: their samples run on past the stated end.
constexpr std::size_t kSoxShortfall = 8;

bool isSoundBlock(std::uint8_t type) {
    return type == 1 || type == kSoundWithLayout || type == 2;
}

std::optional<std::size_t> readBlockSize(SoundBodyReader& reader) {
    const std::optional<std::uint16_t> low = reader.readU16LE();
    const std::optional<std::uint8_t> high = reader.readU8();
    if (!low || !high) {
        return std::nullopt;
    }
    return std::size_t{*low} | std::size_t{*high} << 16;
}

// Whether the few bytes left are whole blocks without sound, ending with the file or with a
// terminator as its last byte.
bool wholeBlocksToTheEnd(SoundBodyReader rest) {
    while (rest.remaining() > 0) {
        const std::uint8_t type = rest.readU8().value_or(kTerminator);
        if (type == kTerminator) {
            return rest.remaining() == 0;
        }
        const std::optional<std::size_t> size = readBlockSize(rest);
        if (isSoundBlock(type) || type > kLastBlockType || !size || !rest.skip(*size)) {
            return false;
        }
    }
    return true;
}

// After a 16-bit block's stated end: sox's last sample bytes then at most a terminator are whole;
// fewer are a sox block cut short, unless they are whole blocks of a writer that states sizes right.
// More go on as blocks.
std::optional<bool> soxBlockCut(SoundBodyReader rest) {
    const std::size_t left = rest.remaining();
    if (left == 0 || left > kSoxShortfall + 1) {
        return std::nullopt;
    }
    SoundBodyReader last = rest;
    const bool soxEnding =
        left == kSoxShortfall ||
        (last.skip(kSoxShortfall) && last.readU8() == std::optional<std::uint8_t>(kTerminator));
    return !soxEnding && !wholeBlocksToTheEnd(rest);
}

bool isSixteenBitBlock(std::uint8_t type, SoundBodyReader body) {
    constexpr std::size_t kBitsAt = 4;
    return type == kSoundWithLayout && body.skip(kBitsAt) && body.readU8() == std::optional<std::uint8_t>(16);
}

// A file that starts as a VOC but ends inside its header, or holds no block at all, is cut.
bool vocBlockCut(SoundBodyReader reader) {
    constexpr char kSignature[] = "Creative Voice File\x1A";
    constexpr std::size_t kSignatureSize = sizeof(kSignature) - 1;
    const std::uint8_t* signature = reader.readBytes(std::min(kSignatureSize, reader.size()));
    if (signature == nullptr || std::memcmp(signature, kSignature, reader.position()) != 0) {
        return false;
    }
    const std::optional<std::uint16_t> firstBlock = reader.readU16LE();
    if (!firstBlock || !reader.seek(*firstBlock) || reader.remaining() == 0) {
        return true;
    }
    // A block of type 0 ends the file and has no size; one of a type beyond 9 is no block at all.
    for (std::optional<std::uint8_t> type = reader.readU8();
         type && *type != kTerminator && *type <= kLastBlockType; type = reader.readU8()) {
        const std::optional<std::size_t> blockSize = readBlockSize(reader);
        if (!blockSize) {
            return true;
        }
        if (*blockSize > reader.remaining()) {
            return isSoundBlock(*type);
        }
        const SoundBodyReader body = reader;
        reader.skip(*blockSize);
        if (isSixteenBitBlock(*type, body)) {
            if (const std::optional<bool> cut = soxBlockCut(reader)) {
                return *cut;
            }
        }
    }
    return false;
}

// ---- Streams whose lengths may be unknown or estimated: FLAC and MPEG audio ----

// STREAMINFO, the first metadata block, holds the total samples in 36 bits from its 13th byte.
bool flacLengthUnknown(SoundBodyReader reader) {
    constexpr std::uint8_t kStreamInfo = 0;
    const std::optional<Tag> magic = readTag(reader);
    const std::optional<std::uint8_t> blockType = reader.readU8();
    const std::uint8_t* info = reader.skip(3) ? reader.readBytes(18) : nullptr;
    if (!tagIs(magic, "fLaC") || !blockType || (*blockType & 0x7Fu) != kStreamInfo || info == nullptr) {
        return false;
    }
    return (info[13] & 0x0Fu) == 0 &&
           std::all_of(info + 14, info + 18, [](std::uint8_t byte) { return byte == 0; });
}

// Each file of the stream counts its frames in its tag.
bool mpegLengthEstimated(SoundBodyReader reader) {
    const std::optional<std::size_t> start = mpegStreamStart(reader.body());
    if (!start) {
        return false;
    }
    return !std::ranges::all_of(mpegFiles(reader.body().from(static_cast<int64_t>(*start))), mpegFileCounted);
}

} // namespace

DeclaredLength judgeDeclaredLength(const SoundBody& body) {
    using Judge = bool (*)(SoundBodyReader);
    constexpr Judge kCut[] = {chunkedContainerCut, w64Cut, cafCut, auDataCut, vocBlockCut};
    constexpr Judge kEstimated[] = {flacLengthUnknown, mpegLengthEstimated};
    const SoundBodyReader reader(body);
    const auto holds = [&reader](Judge judge) {
        return judge(reader);
    };
    if (std::ranges::any_of(kCut, holds)) {
        return DeclaredLength::Cut;
    }
    return std::ranges::any_of(kEstimated, holds) ? DeclaredLength::Estimate : DeclaredLength::Exact;
}

} // namespace kovra
