// ZipUtils: zlib inflating under the output limit, and the KVZ header checks.
#include "engine/platform/ZipUtils.h"

#include "engine/core/ByteReader.h"
#include "engine/core/Data.h"
#include "engine/core/Limits.h"
#include "engine/platform/FileUtils.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kovra {
namespace {

// 32 KiB window, and 32 added for automatic detection of a zlib or a gzip header.
constexpr int kAutoDetectWindowBits = 15 + 32;
// One byte beyond the limit tells a stream that fills the limit exactly from one that passes it.
constexpr std::size_t kOutputCeiling = limits::kMaxInflatedSize + 1;

// The output buffer of one inflate, doubled while the stream has more to give.
struct Output {
    unsigned char* bytes = nullptr;
    std::size_t capacity = 0;

    bool grow(z_stream& stream) {
        if (capacity >= kOutputCeiling) {
            return false;
        }
        const std::size_t larger = std::min(capacity * 2, kOutputCeiling);
        auto* moved = static_cast<unsigned char*>(std::realloc(bytes, larger));
        if (moved == nullptr) {
            return false;
        }
        stream.next_out = moved + capacity;
        stream.avail_out = static_cast<uInt>(larger - capacity);
        bytes = moved;
        capacity = larger;
        return true;
    }
};

// Runs inflate until the stream ends; any other outcome is returned as an error status.
int inflateAll(z_stream& stream, Output& output) {
    for (;;) {
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            return Z_OK;
        }
        if (status == Z_NEED_DICT) {
            return Z_DATA_ERROR;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return status;
        }
        if (stream.avail_out == 0) {
            if (!output.grow(stream)) {
                return Z_MEM_ERROR;
            }
            continue;
        }
        // Room was left yet nothing more came: the input ran out before the stream ended.
        if (stream.avail_in == 0 || status == Z_BUF_ERROR) {
            return Z_DATA_ERROR;
        }
    }
}

int inflateInto(const unsigned char* in, std::size_t inLength, std::size_t hint, Output& output,
                std::size_t& produced) {
    z_stream stream{};
    // zlib's interface is not const-correct; it never writes through next_in.
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    int status = inflateInit2(&stream, kAutoDetectWindowBits);
    if (status != Z_OK) {
        return status;
    }
    output.capacity = hint;
    output.bytes = static_cast<unsigned char*>(std::malloc(hint));
    if (output.bytes == nullptr) {
        inflateEnd(&stream);
        return Z_MEM_ERROR;
    }
    stream.next_out = output.bytes;
    stream.avail_out = static_cast<uInt>(hint);
    status = inflateAll(stream, output);
    produced = output.capacity - stream.avail_out;
    inflateEnd(&stream);
    if (status == Z_OK && produced > limits::kMaxInflatedSize) {
        status = Z_MEM_ERROR;
    }
    return status;
}

Data readFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files != nullptr ? files->getDataFromFile(path) : Data();
}

} // namespace

bool ZipUtils::isKVZBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer != nullptr && length >= kKVZHeaderSize && std::memcmp(buffer, "KVZ", 3) == 0 &&
           (buffer[3] == '!' || buffer[3] == 'p');
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isKVZFile(const std::string& path) {
    const Data data = readFile(path);
    return isKVZBuffer(data.getBytes(), data.getSize());
}

bool ZipUtils::isGZipFile(const std::string& path) {
    const Data data = readFile(path);
    return isGZipBuffer(data.getBytes(), data.getSize());
}

int ZipUtils::inflateKVZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out) {
    assert(out != nullptr);
    *out = nullptr;
    if (!isKVZBuffer(buffer, length)) {
        return -1;
    }
    ByteReader header(buffer, kKVZHeaderSize);
    const std::uint8_t* signature = header.readBytes(4);
    const auto compression = header.readU16BE();
    const auto version = header.readU16BE();
    header.skip(4);
    const auto declared = header.readU32BE();
    if (std::memcmp(signature, "KVZ!", 4) != 0 || *compression != 0 || *version > 2) {
        return -1;
    }
    const auto payload = static_cast<std::uint64_t>(length - kKVZHeaderSize);
    if (*declared == 0 || *declared > limits::kMaxInflatedSize ||
        *declared > payload * limits::kMaxDeflateRatio) {
        return -1;
    }
    auto* bytes = static_cast<unsigned char*>(std::malloc(*declared));
    if (bytes == nullptr) {
        return -1;
    }
    uLongf produced = *declared;
    const int status = uncompress(bytes, &produced, buffer + kKVZHeaderSize, static_cast<uLong>(payload));
    // A stream that stops short of the declared length would leave bytes nobody wrote.
    if (status != Z_OK || produced != *declared) {
        std::free(bytes);
        return -1;
    }
    *out = bytes;
    return static_cast<int>(produced);
}

int ZipUtils::inflateKVZFile(const std::string& path, unsigned char** out) {
    const Data data = readFile(path);
    return inflateKVZBuffer(data.getBytes(), data.getSize(), out);
}

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t* outLength, ssize_t outLengthHint) {
    assert(out != nullptr && outLength != nullptr);
    *out = nullptr;
    *outLength = 0;
    if (in == nullptr || inLength < 0) {
        return Z_STREAM_ERROR;
    }
    // Deflate never shrinks its output below its input by much, so more input than zlib takes in
    // one call would pass the output limit anyway.
    if (static_cast<std::uint64_t>(inLength) > UINT_MAX) {
        return Z_MEM_ERROR;
    }
    const std::size_t hint = outLengthHint < 1
                                 ? kDefaultInflateHint
                                 : std::min(static_cast<std::size_t>(outLengthHint), kOutputCeiling);
    Output output;
    std::size_t produced = 0;
    const int status = inflateInto(in, static_cast<std::size_t>(inLength), hint, output, produced);
    if (status != Z_OK) {
        std::free(output.bytes);
        return status;
    }
    *out = output.bytes;
    *outLength = static_cast<ssize_t>(produced);
    return Z_OK;
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    ssize_t outLength = 0;
    const int status = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    if (status == Z_OK && outLength == 0) {
        std::free(*out);
        *out = nullptr;
    }
    return outLength;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

int ZipUtils::inflateGZipFile(const std::string& path, unsigned char** out) {
    assert(out != nullptr);
    *out = nullptr;
    const Data data = readFile(path);
    if (!isGZipBuffer(data.getBytes(), data.getSize())) {
        return -1;
    }
    ssize_t outLength = 0;
    if (inflateMemoryWithHint(data.getBytes(), data.getSize(), out, &outLength, kDefaultInflateHint) !=
        Z_OK) {
        return -1;
    }
    return static_cast<int>(outLength);
}

} // namespace kovra
