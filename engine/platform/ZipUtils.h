// ZipUtils: unwrapping compressed buffers and files — zlib and gzip streams, and the engine's KVZ
// wrapper (a 16-byte header in front of a zlib stream, used for compressed texture files).
#pragma once

#include <sys/types.h>

#include <string>

namespace kovra {

// Static functions only. Every result buffer comes from malloc and is freed by the caller with
// free. Output never exceeds limits::kMaxInflatedSize; larger streams fail. Nothing is logged:
// failures are reported by the return value.
class ZipUtils {
public:
    // Output size the plain inflate starts with before doubling.
    static constexpr ssize_t kDefaultInflateHint = 262144;
    // Bytes of the KVZ header in front of the zlib stream.
    static constexpr ssize_t kKVZHeaderSize = 16;

    ZipUtils() = delete;

    // At least 16 bytes beginning with "KVZ!" or "KVZp".
    static bool isKVZBuffer(const unsigned char* buffer, ssize_t length);
    // At least 2 bytes beginning with 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);
    // The same tests on the first bytes of a file, resolved through the file layer.
    static bool isKVZFile(const std::string& path);
    static bool isGZipFile(const std::string& path);

    // Unwraps a "KVZ!" buffer (compression type 0, version 0 to 2). Returns the uncompressed
    // length, which is both the header's length field and what the stream really inflated to; -1
    // on any failure, with *out null. A header that claims more than the limit or more than its
    // payload can hold is refused before anything is allocated, as is a zero length. "KVZp"
    // buffers carry an encrypted payload for which this engine has no key, and are refused.
    static int inflateKVZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out);
    // The same for a file resolved through the file layer.
    static int inflateKVZFile(const std::string& path, unsigned char** out);

    // Inflates a zlib or gzip stream (detected from its header) into a buffer that starts at
    // `outLengthHint` bytes (the default when below 1) and doubles while the output is full.
    // Returns a zlib status: Z_OK with *out and *outLength set; otherwise *out is null and
    // *outLength 0. A truncated stream gives Z_DATA_ERROR, output beyond the limit Z_MEM_ERROR.
    static int inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                     ssize_t* outLength, ssize_t outLengthHint);
    // The same, returning the output length; 0 on failure, and also for a valid stream that holds
    // no bytes, in both cases with *out null.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);
    // Inflates a gzip file resolved through the file layer (its first member only). Returns the
    // output length, or -1 with *out null when the file is missing, not gzip or damaged.
    static int inflateGZipFile(const std::string& path, unsigned char** out);
};

} // namespace kovra
