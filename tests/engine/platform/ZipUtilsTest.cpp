// ZipUtils: KVZ headers checked against their payload, zlib and gzip inflating under the output
// limit, and the file forms. Every stream is made here with zlib.
#include "engine/platform/ZipUtils.h"

#include "engine/core/Limits.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Bytes = std::vector<unsigned char>;

// Bytes that compress but are not all alike.
Bytes pattern(std::size_t size) {
    // Each byte is the low byte of (i * 7) XOR (i >> 9), so the sequence compresses but shifts
    // every 512 bytes. For example, i = 1 gives 7, and i = 512 gives 3584 XOR 1 = 3585, whose low
    // byte is 1.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>((i * 7) ^ (i >> 9));
    }
    return bytes;
}

// windowBits 15 gives a zlib stream, 31 a gzip one.
Bytes deflateStream(const Bytes& input, int windowBits) {
    z_stream stream{};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void. memLevel 8 and the default strategy are the values zlib itself would pick.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the whole stream, wrapper included. That lets the single Z_FINISH call
    // below finish the stream in this one buffer, with headroom to spare.
    Bytes output(deflateBound(&stream, input.size()) + 32);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    // All input and all output space are given at once, so one Z_FINISH call must reach
    // Z_STREAM_END. Z_OK here would mean the output ran out of room.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Trims the buffer to the bytes deflate actually wrote, so callers see only the stream.
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

Bytes zlibStream(const Bytes& input) {
    return deflateStream(input, 15);
}

Bytes gzipStream(const Bytes& input) {
    return deflateStream(input, 31);
}

// Most significant byte first. For example, 0x1388 (5000) is written as 0x13 then 0x88.
void putU16BE(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value >> 8);
    bytes[at + 1] = static_cast<unsigned char>(value);
}

void putU32BE(Bytes& bytes, std::size_t at, std::uint32_t value) {
    putU16BE(bytes, at, static_cast<std::uint16_t>(value >> 16));
    putU16BE(bytes, at + 2, static_cast<std::uint16_t>(value));
}

Bytes kvz(const char* signature, std::uint16_t compression, std::uint16_t version, std::uint32_t length,
          const Bytes& payload) {
    Bytes bytes(16, 0);
    // Copies exactly four characters, so every signature passed in must be at least four
    // characters long.
    std::copy(signature, signature + 4, bytes.begin());
    putU16BE(bytes, 4, compression);
    putU16BE(bytes, 6, version);
    putU32BE(bytes, 12, length);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Frees whatever an inflate handed out.
struct Output {
    unsigned char* bytes = nullptr;
    // std::free does nothing on null, so a case that got no buffer needs no special handling.
    ~Output() { std::free(bytes); }
    // Reads `size` bytes from the buffer, so callers check the returned length before copying.
    Bytes copy(std::size_t size) const { return Bytes(bytes, bytes + size); }
};

TEST(ZipUtils, RecognisesWrappers) {
    // A header with no payload is enough here: only the signature and the 16-byte size decide
    // recognition. Both the plain and the 'p' signature count as KVZ.
    const Bytes kvzHeader = kvz("KVZ!", 0, 0, 1, {});
    const Bytes encrypted = kvz("KVZp", 0, 0, 1, {});
    const Bytes gzip{0x1F, 0x8B};
    const unsigned char* none = nullptr;
    EXPECT_TRUE(ZipUtils::isKVZBuffer(kvzHeader.data(), 16));
    EXPECT_TRUE(ZipUtils::isKVZBuffer(encrypted.data(), 16));
    // One byte short of the 16-byte header is rejected, even with a valid signature.
    EXPECT_FALSE(ZipUtils::isKVZBuffer(kvzHeader.data(), 15));
    EXPECT_FALSE(ZipUtils::isKVZBuffer(gzip.data(), 2));
    EXPECT_FALSE(ZipUtils::isKVZBuffer(none, 16));
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzip.data(), 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzip.data(), 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(kvzHeader.data(), 16));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(none, 2));
}

TEST(ZipUtils, KVZHeaders) {
    const Bytes original = pattern(5000);
    const Bytes stream = zlibStream(original);
    // The uncompressed size written into the header; the cases below move it by one either way or
    // set it past the limit.
    const auto size = static_cast<std::uint32_t>(original.size());
    // Keeps the first half of the zlib stream, so inflating it ends before the stream does.
    Bytes truncated(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    struct Case {
        const char* name;
        Bytes buffer;
        bool accepted;
    };
    const Case cases[] = {
        {"version 0", kvz("KVZ!", 0, 0, size, stream), true},
        {"version 1", kvz("KVZ!", 0, 1, size, stream), true},
        {"version 2", kvz("KVZ!", 0, 2, size, stream), true},
        {"version 3", kvz("KVZ!", 0, 3, size, stream), false},
        {"compression type 1", kvz("KVZ!", 1, 0, size, stream), false},
        {"encrypted variant", kvz("KVZp", 0, 0, size, stream), false},
        {"other signature", kvz("KVZ?", 0, 0, size, stream), false},
        {"length larger than the payload", kvz("KVZ!", 0, 0, size + 1, stream), false},
        {"length smaller than the payload", kvz("KVZ!", 0, 0, size - 1, stream), false},
        {"length zero", kvz("KVZ!", 0, 0, 0, stream), false},
        {"length beyond the limit", kvz("KVZ!", 0, 0, limits::kMaxInflatedSize + 1, stream), false},
        {"length beyond what the payload can hold", kvz("KVZ!", 0, 0, 0xFFFFFFFFu, stream), false},
        {"truncated stream", kvz("KVZ!", 0, 0, size, truncated), false},
        {"gzip payload", kvz("KVZ!", 0, 0, size, gzipStream(original)), false},
        {"header only", kvz("KVZ!", 0, 0, size, {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output out;
        // The pointer starts at a non-null address. A rejected buffer therefore passes only if the
        // function writes null itself, and an accepted one only if it hands out a new buffer.
        out.bytes = reinterpret_cast<unsigned char*>(&out); // must be overwritten
        const int length =
            ZipUtils::inflateKVZBuffer(c.buffer.data(), static_cast<ssize_t>(c.buffer.size()), &out.bytes);
        if (!c.accepted) {
            EXPECT_EQ(length, -1);
            EXPECT_EQ(out.bytes, nullptr);
            continue;
        }
        // ASSERT, so the copy never reads past a buffer shorter than the original.
        ASSERT_EQ(length, static_cast<int>(original.size()));
        EXPECT_EQ(out.copy(original.size()), original);
    }
}

TEST(ZipUtils, InflatesZlibAndGzip) {
    const Bytes small = pattern(1000);
    // 1 MiB of one byte value shrinks to a small stream but inflates far past the default hint.
    // The output buffer has to grow several times before the stream ends.
    const Bytes large(std::size_t{1} << 20, 'k');
    struct Case {
        const char* name;
        Bytes stream;
        // References to `small` and `large`, which outlive the case table.
        const Bytes& expected;
        ssize_t hint;
    };
    const Case cases[] = {
        {"zlib", zlibStream(small), small, ZipUtils::kDefaultInflateHint},
        {"gzip", gzipStream(small), small, ZipUtils::kDefaultInflateHint},
        {"1 MiB gzip, doubling from the default hint", gzipStream(large), large,
         ZipUtils::kDefaultInflateHint},
        {"hint of one byte", zlibStream(small), small, 1},
        {"hint of zero takes the default", zlibStream(small), small, 0},
        {"negative hint takes the default", gzipStream(small), small, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output out;
        ssize_t length = -1;
        ASSERT_EQ(ZipUtils::inflateMemoryWithHint(c.stream.data(), static_cast<ssize_t>(c.stream.size()),
                                                  &out.bytes, &length, c.hint),
                  Z_OK);
        ASSERT_EQ(length, static_cast<ssize_t>(c.expected.size()));
        EXPECT_EQ(out.copy(c.expected.size()), c.expected);
    }

    Output out;
    const Bytes stream = gzipStream(large);
    // The length form returns the inflated size directly instead of a zlib status.
    EXPECT_EQ(ZipUtils::inflateMemory(stream.data(), static_cast<ssize_t>(stream.size()), &out.bytes),
              static_cast<ssize_t>(large.size()));
    EXPECT_EQ(out.copy(large.size()), large);
}

// Failures leave no buffer; LeakSanitizer watches the ones freed inside.
TEST(ZipUtils, InflateFailures) {
    // 300000 bytes give a gzip stream long enough that cutting it in half stops inflate partway
    // through the data.
    const Bytes stream = gzipStream(pattern(300000));
    const Bytes truncated(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    Bytes damaged = zlibStream(pattern(3000));
    // Inverts two adjacent bytes in the middle of the compressed data.
    damaged[damaged.size() / 2] ^= 0xFF;
    damaged[damaged.size() / 2 + 1] ^= 0xFF;
    // 64 bytes of the pattern do not begin with a zlib or gzip header.
    const Bytes garbage = pattern(64);
    struct Case {
        const char* name;
        const Bytes& input;
        int status;
    };
    const Case cases[] = {
        {"truncated", truncated, Z_DATA_ERROR},
        {"damaged", damaged, Z_DATA_ERROR},
        {"not a stream", garbage, Z_DATA_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output out;
        ssize_t length = -1;
        EXPECT_EQ(ZipUtils::inflateMemoryWithHint(c.input.data(), static_cast<ssize_t>(c.input.size()),
                                                  &out.bytes, &length, ZipUtils::kDefaultInflateHint),
                  c.status);
        EXPECT_EQ(out.bytes, nullptr);
        // The length comes back as zero on failure, replacing the -1 set before the call.
        EXPECT_EQ(length, 0);
        // The length form reports failure as 0 and still hands out no buffer.
        EXPECT_EQ(ZipUtils::inflateMemory(c.input.data(), static_cast<ssize_t>(c.input.size()), &out.bytes),
                  0);
        EXPECT_EQ(out.bytes, nullptr);
    }
}

// A valid stream of no bytes: the status form hands out a buffer, the length form none.
TEST(ZipUtils, EmptyStream) {
    // Deflating no input still yields a complete stream with its header and checksum.
    const Bytes stream = zlibStream({});
    Output out;
    ssize_t length = -1;
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(stream.data(), static_cast<ssize_t>(stream.size()), &out.bytes,
                                              &length, 16),
              Z_OK);
    EXPECT_EQ(length, 0);
    Output none;
    // Zero bytes out, so the length form's result matches its failure value and no buffer is
    // given.
    EXPECT_EQ(ZipUtils::inflateMemory(stream.data(), static_cast<ssize_t>(stream.size()), &none.bytes), 0);
    EXPECT_EQ(none.bytes, nullptr);
}

// A stream that inflates to one byte more than the limit fails instead of growing further.
TEST(ZipUtils, OutputLimit) {
    z_stream deflater{};
    ASSERT_EQ(deflateInit(&deflater, Z_BEST_SPEED), Z_OK);
    const Bytes zeros(std::size_t{1} << 20, 0);
    // 4 MiB of output is enough because runs of zeros compress very tightly. The ASSERT_GT inside
    // the loop stops the test if that room ever runs out.
    Bytes bomb(std::size_t{4} << 20);
    deflater.next_out = bomb.data();
    deflater.avail_out = static_cast<uInt>(bomb.size());
    // Feeds kMaxInflatedSize + 1 zero bytes, at most 1 MiB at a time from the same buffer, and
    // finishes the stream with the last piece.
    for (std::size_t left = limits::kMaxInflatedSize + 1; left > 0;) {
        const std::size_t piece = std::min(left, zeros.size());
        left -= piece;
        deflater.next_in = const_cast<Bytef*>(zeros.data());
        deflater.avail_in = static_cast<uInt>(piece);
        // Z_NO_FLUSH may return Z_BUF_ERROR or Z_OK; only Z_STREAM_ERROR means the stream state is
        // broken.
        ASSERT_NE(deflate(&deflater, left == 0 ? Z_FINISH : Z_NO_FLUSH), Z_STREAM_ERROR);
        ASSERT_GT(deflater.avail_out, 0u);
    }
    bomb.resize(deflater.total_out);
    deflateEnd(&deflater);

    // A hint beyond the limit starts at the limit, which spares the test the copies of doubling.
    Output out;
    ssize_t length = -1;
    // Inflating past the limit ends in Z_MEM_ERROR, with no buffer and a zero length.
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(bomb.data(), static_cast<ssize_t>(bomb.size()), &out.bytes,
                                              &length, static_cast<ssize_t>(limits::kMaxInflatedSize) * 2),
              Z_MEM_ERROR);
    EXPECT_EQ(out.bytes, nullptr);
    EXPECT_EQ(length, 0);
}

class ZipUtilsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs the string's writable buffer rather
        // than a copy.
        std::string folder = (std::filesystem::temp_directory_path() / "kovra-zip-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        // The trailing slash lets put and the tests append file names directly.
        _folder = folder + "/";
    }
    // Removes the folder together with every file put into it.
    void TearDown() override { std::filesystem::remove_all(_folder); }

    std::string put(const char* name, const Bytes& bytes) const {
        const std::string path = _folder + name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string _folder;
};

TEST_F(ZipUtilsFiles, FileForms) {
    const Bytes original = pattern(4000);
    const std::string gzip = put("image.png.gz", gzipStream(original));
    // A version 2 header whose length matches the 4000 bytes the zlib payload inflates to.
    const std::string wrapped = put("image.kvz", kvz("KVZ!", 0, 2, 4000, zlibStream(original)));
    const std::string plain = put("plain.bin", original);

    EXPECT_TRUE(ZipUtils::isGZipFile(gzip));
    EXPECT_FALSE(ZipUtils::isGZipFile(wrapped));
    EXPECT_TRUE(ZipUtils::isKVZFile(wrapped));
    EXPECT_FALSE(ZipUtils::isKVZFile(plain));
    // A file that does not exist is simply not KVZ, rather than an error.
    EXPECT_FALSE(ZipUtils::isKVZFile(_folder + "missing"));

    Output fromGzip;
    ASSERT_EQ(ZipUtils::inflateGZipFile(gzip, &fromGzip.bytes), 4000);
    EXPECT_EQ(fromGzip.copy(4000), original);
    Output fromKVZ;
    ASSERT_EQ(ZipUtils::inflateKVZFile(wrapped, &fromKVZ.bytes), 4000);
    EXPECT_EQ(fromKVZ.copy(4000), original);

    Output none;
    EXPECT_EQ(ZipUtils::inflateGZipFile(plain, &none.bytes), -1);
    // The folder path cannot be read as a file, so the gzip form fails with -1.
    EXPECT_EQ(ZipUtils::inflateGZipFile(_folder, &none.bytes), -1) << "a folder";
    EXPECT_EQ(ZipUtils::inflateKVZFile(_folder + "missing", &none.bytes), -1);
    // All three failing calls wrote into the same pointer, and each must have left it null.
    EXPECT_EQ(none.bytes, nullptr);
}

} // namespace
} // namespace kovra
