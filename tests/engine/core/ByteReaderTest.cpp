// ByteReader: both byte orders, and reads at the end of the buffer that fail without moving.
#include "engine/core/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kovra {
namespace {

// The last four bytes are the big-endian IEEE 754 form of 1.0f.
const std::uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x3F, 0x80, 0x00, 0x00};

TEST(ByteReader, ReadsBothByteOrders) {
    ByteReader reader(kBytes, sizeof kBytes);
    // After two 16-bit reads, the position is 4, so the float read takes 3F 80 00 00.
    EXPECT_EQ(reader.readU16LE(), 0x0201);
    EXPECT_EQ(reader.readU16BE(), 0x0304);
    EXPECT_EQ(reader.readF32BE(), 1.0f);
    ASSERT_TRUE(reader.seek(0));
    EXPECT_EQ(reader.readU32LE(), 0x04030201u);
    ASSERT_TRUE(reader.seek(0));
    EXPECT_EQ(reader.readU32BE(), 0x01020304u);
    // The 32-bit read ended at position 4, so the next byte is 0x3F.
    EXPECT_EQ(reader.readU8(), 0x3F);
}

TEST(ByteReader, SignedAndFloatFields) {
    const std::uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x80, 0x3F};
    ByteReader reader(bytes, sizeof bytes);
    // FF FF FF FE read big-endian is -2, and 00 00 80 3F read little-endian is 1.0f.
    EXPECT_EQ(reader.readI32BE(), -2);
    EXPECT_EQ(reader.readF32LE(), 1.0f);
    ASSERT_TRUE(reader.seek(0));
    // Little-endian, the same four bytes make 0xFEFFFFFF, which is -16777217 as a signed 32-bit
    // value.
    EXPECT_EQ(reader.readI32LE(), -16777217);
}

// With one byte left only a one-byte read fits; at the end none does. A read that does not fit fails
// and leaves the position unchanged.
template <class Read> void expectBoundedRead(const char* name, std::size_t width, Read read) {
    SCOPED_TRACE(name);
    // The reader is limited to 5 of the 8 bytes, so seeking to 4 leaves exactly one byte.
    ByteReader reader(kBytes, 5);
    ASSERT_TRUE(reader.seek(4));
    // read returns whether the read succeeded; only a one-byte read fits, and it moves the
    // position to 5.
    EXPECT_EQ(read(reader), width == 1);
    EXPECT_EQ(reader.position(), width == 1 ? 5u : 4u);
    ASSERT_TRUE(reader.seek(5));
    EXPECT_FALSE(read(reader));
    EXPECT_EQ(reader.position(), 5u);
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(ByteReader, ShortReadsFailWithoutMoving) {
    expectBoundedRead("u8", 1, [](ByteReader& r) { return r.readU8().has_value(); });
    expectBoundedRead("u16 le", 2, [](ByteReader& r) { return r.readU16LE().has_value(); });
    expectBoundedRead("u16 be", 2, [](ByteReader& r) { return r.readU16BE().has_value(); });
    expectBoundedRead("u32 le", 4, [](ByteReader& r) { return r.readU32LE().has_value(); });
    expectBoundedRead("u32 be", 4, [](ByteReader& r) { return r.readU32BE().has_value(); });
    expectBoundedRead("i32 le", 4, [](ByteReader& r) { return r.readI32LE().has_value(); });
    expectBoundedRead("i32 be", 4, [](ByteReader& r) { return r.readI32BE().has_value(); });
    expectBoundedRead("f32 le", 4, [](ByteReader& r) { return r.readF32LE().has_value(); });
    expectBoundedRead("f32 be", 4, [](ByteReader& r) { return r.readF32BE().has_value(); });
    // readBytes reports failure as nullptr and skip reports it as false; both are checked with
    // width 2.
    expectBoundedRead("bytes", 2, [](ByteReader& r) { return r.readBytes(2) != nullptr; });
    expectBoundedRead("skip", 2, [](ByteReader& r) { return r.skip(2); });
}

TEST(ByteReader, SeekSkipAndEmptyBuffers) {
    ByteReader reader(kBytes, sizeof kBytes);
    EXPECT_TRUE(reader.skip(3));
    EXPECT_EQ(reader.position(), 3u);
    EXPECT_EQ(reader.remaining(), 5u);
    // Seeking beyond the size of 8 fails and keeps the position, while seeking to exactly 8
    // succeeds.
    EXPECT_FALSE(reader.seek(9));
    EXPECT_EQ(reader.position(), 3u);
    EXPECT_TRUE(reader.seek(8));
    // A zero-length read at the end still succeeds, with a non-null pointer.
    EXPECT_NE(reader.readBytes(0), nullptr);

    // A null buffer with a claimed size of 16 is treated as empty.
    ByteReader none(nullptr, 16);
    EXPECT_EQ(none.size(), 0u) << "a null buffer holds nothing, whatever size is claimed";
    EXPECT_FALSE(none.readU8().has_value());
    // Skipping zero bytes succeeds even with nothing to read.
    EXPECT_TRUE(none.skip(0));
}

} // namespace
} // namespace kovra
