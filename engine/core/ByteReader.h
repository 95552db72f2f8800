// ByteReader: the one bounds-checked reader of binary headers (images, fonts, sounds, archives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kovra {

// Reads fixed-size fields in either byte order from a buffer it does not own. A read that would
// pass the end fails and leaves the position where it was, so a header that is cut short is an
// error the caller sees, never a read past the buffer.
class ByteReader {
public:
    ByteReader(const void* bytes, std::size_t size);

    std::optional<std::uint8_t> readU8();
    std::optional<std::uint16_t> readU16LE();
    std::optional<std::uint16_t> readU16BE();
    std::optional<std::uint32_t> readU32LE();
    std::optional<std::uint32_t> readU32BE();
    std::optional<std::int32_t> readI32LE();
    std::optional<std::int32_t> readI32BE();
    std::optional<float> readF32LE();
    std::optional<float> readF32BE();

    // The next `count` bytes, in place, or null when fewer remain; the position moves past them.
    const std::uint8_t* readBytes(std::size_t count);
    // False (and no move) when fewer than `count` bytes remain.
    bool skip(std::size_t count);
    // False (and no move) for a position beyond the end; the end itself is allowed.
    bool seek(std::size_t position);

    std::size_t position() const { return _position; }
    std::size_t remaining() const { return _size - _position; }
    std::size_t size() const { return _size; }

private:
    template <class Unsigned> std::optional<Unsigned> readUnsigned(bool bigEndian);

    const std::uint8_t* _bytes;
    std::size_t _size;
    std::size_t _position = 0;
};

} // namespace kovra
