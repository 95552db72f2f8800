// One reader per container that declares the size of its sample data, each walking the header with
// the bounded byte reader; files on disk are mapped for them.
#include "engine/audio/linux/SoundFileTruncation.h"

#include "engine/core/ByteReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {
namespace {

// The size a container written to a pipe declares: "up to the end of the file".
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

bool tagIs(const std::uint8_t* tag, const char* name) {
    return tag != nullptr && std::memcmp(tag, name, 4) == 0;
}

std::optional<std::uint32_t> readU32(ByteReader& reader, bool bigEndian) {
    return bigEndian ? reader.readU32BE() : reader.readU32LE();
}

std::optional<std::uint64_t> readU64LE(ByteReader& reader) {
    const std::optional<std::uint32_t> low = reader.readU32LE();
    const std::optional<std::uint32_t> high = reader.readU32LE();
    if (!low || !high) {
        return std::nullopt;
    }
    return std::uint64_t{*high} << 32 | *low;
}

bool exceeds(std::uint64_t declared, std::uint64_t held) {
    return declared != kUnknownSize && declared > held;
}

// ---- WAV, RF64, AIFF, AIFC, 8SVX, 16SV: a form of chunks, one of which holds the samples ----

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
std::optional<std::uint64_t> largeDataSize(ByteReader ds64) {
    return ds64.skip(8) ? readU64LE(ds64) : std::nullopt;
}

bool sampleChunkCut(ByteReader reader) {
    const std::uint8_t* form = reader.readBytes(4);
    const bool sized = reader.skip(4);
    const std::uint8_t* kind = reader.readBytes(4);
    const auto* container = std::ranges::find_if(kChunkedContainers, [&](const ChunkedContainer& entry) {
        return tagIs(form, entry.form) && tagIs(kind, entry.kind);
    });
    if (!sized || container == std::end(kChunkedContainers)) {
        return false;
    }
    std::uint64_t largeSize = kUnknownSize;
    while (const std::uint8_t* tag = reader.readBytes(4)) {
        const std::optional<std::uint32_t> chunkSize = readU32(reader, container->bigEndian);
        if (!chunkSize) {
            return false;
        }
        if (tagIs(tag, container->sampleData)) {
            return exceeds(*chunkSize == kUnknownSize ? largeSize : *chunkSize, reader.remaining());
        }
        if (tagIs(tag, "ds64")) {
            largeSize = largeDataSize(reader).value_or(kUnknownSize);
        }
        // Chunks are padded to an even length.
        if (!reader.skip(std::size_t{*chunkSize} + (*chunkSize & 1u))) {
            return false;
        }
    }
    return false;
}

// ---- W64: a WAV of 16-byte chunk names and 64-bit sizes that count the chunk's header ----

using Guid = std::array<std::uint8_t, 16>;

constexpr Guid kW64Riff = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                           0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr Guid kW64Wave = {'w',  'a',  'v',  'e',  0xF3, 0xAC, 0xD3, 0x11,
                           0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr Guid kW64Data = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                           0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr std::uint64_t kW64ChunkHeader = 24;

bool guidIs(const std::uint8_t* guid, const Guid& expected) {
    return guid != nullptr && std::equal(expected.begin(), expected.end(), guid);
}

bool w64DataCut(ByteReader reader) {
    const std::uint8_t* riff = reader.readBytes(16);
    const bool sized = reader.skip(8);
    const std::uint8_t* wave = reader.readBytes(16);
    if (!guidIs(riff, kW64Riff) || !sized || !guidIs(wave, kW64Wave)) {
        return false;
    }
    while (const std::uint8_t* name = reader.readBytes(16)) {
        const std::optional<std::uint64_t> chunkSize = readU64LE(reader);
        if (!chunkSize || *chunkSize < kW64ChunkHeader) {
            return false;
        }
        const std::uint64_t body = *chunkSize - kW64ChunkHeader;
        if (guidIs(name, kW64Data)) {
            return body > reader.remaining();
        }
        // Chunks are aligned to 8 bytes.
        const std::uint64_t aligned = body + (8 - body % 8) % 8;
        if (aligned > reader.remaining() || !reader.skip(static_cast<std::size_t>(aligned))) {
            return false;
        }
    }
    return false;
}

// ---- AU: ".snd", then the data's offset and size ----

// Big-endian; "dns." marks the same header little-endian.
bool auDataCut(ByteReader reader) {
    const std::uint8_t* magic = reader.readBytes(4);
    const bool bigEndian = tagIs(magic, ".snd");
    if (!bigEndian && !tagIs(magic, "dns.")) {
        return false;
    }
    const std::optional<std::uint32_t> offset = readU32(reader, bigEndian);
    const std::optional<std::uint32_t> declared = readU32(reader, bigEndian);
    if (!offset || !declared) {
        return false;
    }
    return exceeds(*declared, reader.size() - std::min<std::size_t>(*offset, reader.size()));
}

// ---- VOC: a signature, the first block's offset, then blocks of a type and a 24-bit size ----

bool vocBlockCut(ByteReader reader) {
    constexpr char kSignature[] = "Creative Voice File\x1A";
    constexpr std::size_t kSignatureSize = sizeof(kSignature) - 1;
    const std::uint8_t* signature = reader.readBytes(kSignatureSize);
    if (signature == nullptr || std::memcmp(signature, kSignature, kSignatureSize) != 0) {
        return false;
    }
    const std::optional<std::uint16_t> firstBlock = reader.readU16LE();
    if (!firstBlock || !reader.seek(*firstBlock)) {
        return false;
    }
    // A block of type 0 ends the file and has no size.
    for (std::optional<std::uint8_t> type = reader.readU8(); type && *type != 0; type = reader.readU8()) {
        const std::optional<std::uint16_t> low = reader.readU16LE();
        const std::optional<std::uint8_t> high = reader.readU8();
        if (!low || !high) {
            return false;
        }
        const std::size_t blockSize = std::size_t{*low} | std::size_t{*high} << 16;
        if (!reader.skip(blockSize)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool declaresMoreSampleDataThanItHolds(const unsigned char* bytes, std::size_t size) {
    using Reader = bool (*)(ByteReader);
    constexpr Reader kReaders[] = {sampleChunkCut, w64DataCut, auDataCut, vocBlockCut};
    const ByteReader reader(bytes, size);
    return std::ranges::any_of(kReaders, [&reader](Reader cut) { return cut(reader); });
}

bool fileDeclaresMoreSampleDataThanItHolds(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    const bool sized = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    const auto size = sized ? static_cast<std::size_t>(status.st_size) : 0;
    void* mapping = sized ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0) : MAP_FAILED;
    ::close(descriptor);
    if (mapping == MAP_FAILED) {
        return false;
    }
    const bool cut = declaresMoreSampleDataThanItHolds(static_cast<const unsigned char*>(mapping), size);
    ::munmap(mapping, size);
    return cut;
}

} // namespace kovra
