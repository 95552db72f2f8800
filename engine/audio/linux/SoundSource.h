// SoundSource: the bytes of a sound file as the length judges and the decoders read them, at any
// offset: the file's bytes in memory (effects, within the limit on files read whole) or the open
// file itself (music, whatever its length).
#pragma once

#include "engine/core/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

class SoundSource {
public:
    virtual ~SoundSource() = default;

    // Bytes in the source; a file's size when it was opened.
    virtual int64_t size() const = 0;
    // Copies up to `count` bytes from `offset`; how many (fewer only where the bytes end), or -1 when
    // the file cannot be read there. Any thread.
    virtual int64_t read(int64_t offset, void* out, int64_t count) const = 0;
    // True once every read fails for good, and so every seek of a decoder over it (a music track
    // that ended).
    virtual bool closed() const { return false; }

    static std::unique_ptr<SoundSource> inMemory(std::vector<unsigned char> bytes);
    // A regular file of any size, kept open (a FIFO is never waited on); none when it cannot be
    // opened, with why not in `why` where given, for a log line after the file's name ("is missing",
    // "is a folder", "cannot be read: Permission denied").
    static std::unique_ptr<SoundSource> openFile(const std::string& path, std::string* why = nullptr);
};

// A stretch of a source: the part of a sound file its container fills, without the tags around it.
struct SoundBody {
    const SoundSource* source = nullptr;
    int64_t start = 0;
    int64_t size = 0;

    // As the source reads, from an offset within the stretch, never past its end.
    int64_t read(int64_t offset, void* out, int64_t count) const;
    // The stretch from `offset` on.
    SoundBody from(int64_t offset) const;
    // The first `count` bytes, at most `limit`, copied out.
    std::vector<unsigned char> head(std::size_t limit) const;
};

// A bounded reader of a body's headers, in the ways of ByteReader: fixed-size fields in either byte
// order, and bytes in place, over a window of the source read ahead. The bytes `readBytes` answers
// stay valid until the next read through this reader or any copy of it.
class SoundBodyReader {
public:
    // The most `readBytes` takes at once.
    static constexpr std::size_t kWindow = std::size_t{64} << 10;

    explicit SoundBodyReader(const SoundBody& body);

    std::optional<std::uint8_t> readU8();
    std::optional<std::uint16_t> readU16LE();
    std::optional<std::uint16_t> readU16BE();
    std::optional<std::uint32_t> readU32LE();
    std::optional<std::uint32_t> readU32BE();
    // The next `count` bytes, or null when fewer remain (or cannot be read); the position moves past
    // them.
    const std::uint8_t* readBytes(std::size_t count);
    // False (and no move) when fewer than `count` bytes remain.
    bool skip(std::size_t count);
    // False (and no move) for a position beyond the end; the end itself is allowed.
    bool seek(std::size_t position);

    std::size_t position() const { return _position; }
    std::size_t remaining() const { return size() - _position; }
    std::size_t size() const { return static_cast<std::size_t>(_body.size); }
    const SoundBody& body() const { return _body; }

private:
    struct Window {
        std::size_t start = 0;
        std::size_t filled = 0;
        std::vector<std::uint8_t> bytes;
    };

    // The next `count` bytes as a reader of their fields: an empty one when fewer remain.
    ByteReader readField(std::size_t count);

    SoundBody _body;
    std::shared_ptr<Window> _window; // shared by copies
    std::size_t _position = 0;
};

} // namespace kovra
