// Sound files in memory and on disk, and the reader of their headers.
#include "engine/audio/linux/SoundSource.h"

#include "engine/platform/RegularFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace kovra {
namespace {

// Serves reads straight from a byte vector it owns, so the source lives exactly as long as its
// bytes.
class MemorySource : public SoundSource {
public:
    explicit MemorySource(std::vector<unsigned char> bytes) : _bytes(std::move(bytes)) {}

    int64_t size() const override { return static_cast<int64_t>(_bytes.size()); }
    int64_t read(int64_t offset, void* out, int64_t count) const override {
        // The count is trimmed to what lies between the offset and the end, and never below zero:
        // with 10 bytes, offset 8 and count 5 it copies 2; an offset at or past the end copies
        // nothing and answers 0.
        const int64_t available = std::clamp<int64_t>(count, 0, std::max<int64_t>(size() - offset, 0));
        if (available > 0) {
            std::memcpy(out, _bytes.data() + offset, static_cast<std::size_t>(available));
        }
        return available;
    }

private:
    std::vector<unsigned char> _bytes;
};

class FileSource : public SoundSource {
public:
    FileSource(int fd, int64_t size) : _fd(fd), _size(size) {}
    // The descriptor belongs to this source from construction on and is closed once here; copying
    // is deleted so that no second object closes it again.
    ~FileSource() override { ::close(_fd); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    int64_t size() const override { return _size; }
    // A file cut while it is read reads short, as a cut file does.
    int64_t read(int64_t offset, void* out, int64_t count) const override {
        int64_t done = 0;
        // Trimmed against the size taken when the file was opened, not the file's current length.
        count = std::clamp<int64_t>(count, 0, std::max<int64_t>(_size - offset, 0));
        // pread may return fewer bytes than asked, so the loop keeps reading from where the last
        // call stopped.
        while (done < count) {
            const ssize_t got = ::pread(_fd, static_cast<char*>(out) + done,
                                        static_cast<std::size_t>(count - done), offset + done);
            // A read interrupted by a signal is tried again rather than reported.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                // An error after some bytes arrived still answers those bytes; -1 comes only when
                // nothing was read.
                return done > 0 ? done : -1;
            }
            // Zero means the file now ends before the size seen at opening.
            if (got == 0) {
                break;
            }
            done += got;
        }
        return done;
    }

private:
    int _fd;
    int64_t _size;
};

} // namespace

std::unique_ptr<SoundSource> SoundSource::inMemory(std::vector<unsigned char> bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

std::unique_ptr<SoundSource> SoundSource::openFile(const std::string& path, std::string* why) {
    // No size limit applies here: a music track is read piece by piece, not whole.
    constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();
    OpenedFile file = openBoundedFile(path, kAnySize);
    if (file.outcome != FileReadOutcome::Read) {
        if (why != nullptr) {
            *why = file.outcome == FileReadOutcome::Missing
                       ? "is missing"
                       : refusalReason(file.outcome, file.error, kAnySize);
        }
        return nullptr;
    }
    // The open descriptor passes to the FileSource, which closes it.
    return std::make_unique<FileSource>(file.fd, static_cast<int64_t>(file.size));
}

// ---- SoundBody ----

int64_t SoundBody::read(int64_t offset, void* out, int64_t count) const {
    // Offsets count from the stretch's start, so a read outside it answers nothing rather than
    // bytes of the tags around it.
    if (offset < 0 || offset >= size) {
        return 0;
    }
    // The count is cut at the stretch's end before the source sees it, and the offset is shifted
    // by start because the source counts from the file's first byte.
    return source->read(start + offset, out, std::min(count, size - offset));
}

SoundBody SoundBody::from(int64_t offset) const {
    // Clamping makes an offset past the end give an empty stretch at the end rather than one with
    // a negative size.
    offset = std::clamp<int64_t>(offset, 0, size);
    return {source, start + offset, size - offset};
}

std::vector<unsigned char> SoundBody::head(std::size_t limit) const {
    std::vector<unsigned char> bytes(
        static_cast<std::size_t>(std::min<int64_t>(size, static_cast<int64_t>(limit))));
    // A short read, or a failed one (-1), shrinks the vector to what actually arrived, down to
    // empty.
    const int64_t got = read(0, bytes.data(), static_cast<int64_t>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<int64_t>(got, 0)));
    return bytes;
}

// ---- SoundBodyReader ----

SoundBodyReader::SoundBodyReader(const SoundBody& body) : _body(body), _window(std::make_shared<Window>()) {}

const std::uint8_t* SoundBodyReader::readBytes(std::size_t count) {
    // A request larger than the window fails even when the body holds enough bytes.
    if (count > remaining() || count > kWindow) {
        return nullptr;
    }
    Window& window = *_window;
    // The window is refilled from the position whenever the request is not wholly inside it: with
    // bytes 0 to 65535 held, eight bytes at 65530 reach past it, so up to 64 KiB are read again
    // starting at 65530.
    if (_position < window.start || _position + count > window.start + window.filled) {
        window.bytes.resize(kWindow);
        const int64_t got = _body.read(static_cast<int64_t>(_position), window.bytes.data(),
                                       static_cast<int64_t>(std::min(kWindow, remaining())));
        window.start = _position;
        window.filled = static_cast<std::size_t>(std::max<int64_t>(got, 0));
        // A short fill leaves the position where it was, but the window has already moved, so
        // pointers answered earlier no longer point at their bytes.
        if (window.filled < count) {
            return nullptr;
        }
    }
    const std::uint8_t* bytes = window.bytes.data() + (_position - window.start);
    _position += count;
    return bytes;
}

ByteReader SoundBodyReader::readField(std::size_t count) {
    // A null from readBytes becomes an empty ByteReader, so the field read on it answers nothing.
    return ByteReader(readBytes(count), count);
}

std::optional<std::uint8_t> SoundBodyReader::readU8() {
    return readField(1).readU8();
}
std::optional<std::uint16_t> SoundBodyReader::readU16LE() {
    return readField(2).readU16LE();
}
std::optional<std::uint16_t> SoundBodyReader::readU16BE() {
    return readField(2).readU16BE();
}
std::optional<std::uint32_t> SoundBodyReader::readU32LE() {
    return readField(4).readU32LE();
}
std::optional<std::uint32_t> SoundBodyReader::readU32BE() {
    return readField(4).readU32BE();
}

// Moves without reading, so skipped bytes are never fetched from the source.
bool SoundBodyReader::skip(std::size_t count) {
    if (count > remaining()) {
        return false;
    }
    _position += count;
    return true;
}

bool SoundBodyReader::seek(std::size_t position) {
    if (position > size()) {
        return false;
    }
    _position = position;
    return true;
}

} // namespace kovra
