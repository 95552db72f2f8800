// ByteReader: assembling fields byte by byte, so neither alignment nor host byte order matters.
#include "engine/core/ByteReader.h"

#include <bit>

namespace kovra {
namespace {

// Stands in for a null buffer, so that a read of zero bytes still gives a non-null pointer.
constexpr std::uint8_t kNoBytes[1] = {};

} // namespace

// A null buffer is read as empty whatever size was given, so every read from it fails instead of
// touching null.
ByteReader::ByteReader(const void* bytes, std::size_t size)
    : _bytes(bytes != nullptr ? static_cast<const std::uint8_t*>(bytes) : kNoBytes),
      _size(bytes != nullptr ? size : 0) {}

template <class Unsigned> std::optional<Unsigned> ByteReader::readUnsigned(bool bigEndian) {
    const std::uint8_t* field = readBytes(sizeof(Unsigned));
    if (field == nullptr) {
        return std::nullopt;
    }
    Unsigned value = 0;
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        // Bytes are taken high to low: in order for big-endian, from the last byte back for
        // little-endian, so 01 02 read little-endian gives 0x02 and then 0x0201.
        const std::size_t index = bigEndian ? i : sizeof(Unsigned) - 1 - i;
        // The cast is needed because the shift promotes the narrow types to int.
        value = static_cast<Unsigned>((value << 8) | field[index]);
    }
    return value;
}

std::optional<std::uint8_t> ByteReader::readU8() {
    return readUnsigned<std::uint8_t>(false);
}

std::optional<std::uint16_t> ByteReader::readU16LE() {
    return readUnsigned<std::uint16_t>(false);
}

std::optional<std::uint16_t> ByteReader::readU16BE() {
    return readUnsigned<std::uint16_t>(true);
}

std::optional<std::uint32_t> ByteReader::readU32LE() {
    return readUnsigned<std::uint32_t>(false);
}

std::optional<std::uint32_t> ByteReader::readU32BE() {
    return readUnsigned<std::uint32_t>(true);
}

std::optional<std::int32_t> ByteReader::readI32LE() {
    const auto value = readU32LE();
    // The unsigned bits are reinterpreted, so 0xFFFFFFFF reads as -1.
    return value ? std::optional<std::int32_t>(static_cast<std::int32_t>(*value)) : std::nullopt;
}

std::optional<std::int32_t> ByteReader::readI32BE() {
    const auto value = readU32BE();
    return value ? std::optional<std::int32_t>(static_cast<std::int32_t>(*value)) : std::nullopt;
}

std::optional<float> ByteReader::readF32LE() {
    const auto value = readU32LE();
    // The 32 bits are taken as the float's own bit pattern, with no numeric conversion.
    return value ? std::optional<float>(std::bit_cast<float>(*value)) : std::nullopt;
}

std::optional<float> ByteReader::readF32BE() {
    const auto value = readU32BE();
    return value ? std::optional<float>(std::bit_cast<float>(*value)) : std::nullopt;
}

const std::uint8_t* ByteReader::readBytes(std::size_t count) {
    // Compared against what remains rather than added to the position, so a huge count cannot wrap
    // past the check.
    if (count > remaining()) {
        return nullptr;
    }
    const std::uint8_t* start = _bytes + _position;
    _position += count;
    return start;
}

bool ByteReader::skip(std::size_t count) {
    // Fails without moving when too few bytes remain, just as readBytes does.
    return readBytes(count) != nullptr;
}

bool ByteReader::seek(std::size_t position) {
    if (position > _size) {
        return false;
    }
    _position = position;
    return true;
}

} // namespace kovra
