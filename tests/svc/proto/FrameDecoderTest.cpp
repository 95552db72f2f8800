// The frame decoder: whole frames from bytes in any slicing; bad lengths, unknown types and stray
// flags end the stream.
#include "svc/proto/Frame.h"

#include <gtest/gtest.h>

namespace kovra::svc {
namespace {

// Eight header bytes with no payload: the length as four little-endian bytes (4097 gives 0x01,
// 0x10, 0, 0), then type, flags and a zero reqId in two bytes. The length counts everything after
// itself, so 4 means an empty payload and 3 cannot hold even the type, flags and reqId.
std::vector<std::uint8_t> header(std::uint32_t length, std::uint8_t type, std::uint8_t flags) {
    return {static_cast<std::uint8_t>(length),
            static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 24),
            type,
            flags,
            0,
            0};
}

// Feeds everything at once and asks for one frame; NeedMore counts as None. So a BadFrame or
// TooLarge for a header that announces more bytes than follow it means the decoder judged that
// header alone, before any payload came.
ErrorCode firstError(const std::vector<std::uint8_t>& bytes) {
    FrameDecoder decoder;
    decoder.feed(bytes.data(), bytes.size());
    FrameView frame;
    ErrorCode error = ErrorCode::None;
    return decoder.next(frame, error) == FrameDecoder::Status::Error ? error : ErrorCode::None;
}

// Flag value 1 is allowed on type 0x22 and refused on 0x04; value 2 is refused even on 0x22.
TEST(FrameDecoder, RefusesBadHeaders) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        ErrorCode expected;
    } cases[] = {
        {"length 3", header(3, 0x04, 0), ErrorCode::BadFrame},
        {"length 4097", header(4097, 0x04, 0), ErrorCode::TooLarge},
        {"length 2^32-1", header(0xFFFFFFFF, 0x04, 0), ErrorCode::TooLarge},
        {"unknown type 0x30", header(4, 0x30, 0), ErrorCode::BadFrame},
        {"invitation type (not in this version)", header(4, 0x24, 0), ErrorCode::BadFrame},
        {"unreliable PING", header(8, 0x04, 1), ErrorCode::BadFrame},
        {"MATCH_DATA with bit 1", header(4, 0x22, 2), ErrorCode::BadFrame},
        {"unreliable MATCH_DATA", header(4, 0x22, 1), ErrorCode::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstError(c.bytes), c.expected) << c.what;
    }
}

// peek leaves the frame buffered and next consumes it. So two peeks both give reqId 10, then next
// gives 10 and 11, and with the buffer empty peek asks for more.
TEST(FrameDecoder, PeekLeavesTheFrameForNext) {
    std::vector<std::uint8_t> stream;
    appendFrame(stream, Ping{1}, 10);
    appendFrame(stream, Pong{2}, 11);
    FrameDecoder decoder;
    decoder.feed(stream.data(), stream.size());
    FrameView frame;
    ErrorCode error = ErrorCode::None;
    ASSERT_EQ(decoder.peek(frame, error), FrameDecoder::Status::Frame);
    EXPECT_EQ(frame.reqId, 10);
    ASSERT_EQ(decoder.peek(frame, error), FrameDecoder::Status::Frame);
    EXPECT_EQ(frame.reqId, 10) << "peeking twice sees the same frame";
    ASSERT_EQ(decoder.next(frame, error), FrameDecoder::Status::Frame);
    EXPECT_EQ(frame.reqId, 10);
    ASSERT_EQ(decoder.next(frame, error), FrameDecoder::Status::Frame);
    EXPECT_EQ(frame.reqId, 11);
    EXPECT_EQ(decoder.peek(frame, error), FrameDecoder::Status::NeedMore);
}

TEST(FrameDecoder, TakesFramesByteByByteAndBackToBack) {
    std::vector<std::uint8_t> stream;
    appendFrame(stream, Ping{1}, 10);
    appendFrame(stream, MatchCancel{}, 11);
    appendFrame(stream, Pong{2}, 12);
    FrameDecoder decoder;
    std::vector<std::uint16_t> seen;
    // A frame comes out once its last byte has arrived, and only once, including the fieldless
    // MatchCancel frame between the other two.
    for (std::uint8_t byte : stream) {
        decoder.feed(&byte, 1);
        FrameView frame;
        ErrorCode error = ErrorCode::None;
        while (decoder.next(frame, error) == FrameDecoder::Status::Frame) {
            seen.push_back(frame.reqId);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{10, 11, 12}));
}

TEST(FrameDecoder, BufferHoldsAWholeLargestFrame) {
    std::vector<std::uint8_t> frame = header(kMaxFrameLength, 0x22, 0);
    frame.resize(kLengthBytes + kMaxFrameLength, 0);
    FrameDecoder decoder;
    // The buffer must take the header and the longest length at once before next is called, or a
    // largest frame could never be completed.
    ASSERT_GE(decoder.space(), frame.size());
    decoder.feed(frame.data(), frame.size());
    FrameView view;
    ErrorCode error = ErrorCode::None;
    ASSERT_EQ(decoder.next(view, error), FrameDecoder::Status::Frame);
    // The payload is the length minus the four bytes of type, flags and reqId.
    EXPECT_EQ(view.payload.size(), kMaxFrameLength - 4);
}

TEST(FrameDecoder, StaysInErrorAfterABadFrame) {
    FrameDecoder decoder;
    // A length of 2 is bad. The valid Ping behind it in the same buffer is never reached, and
    // every later next reports Error again instead of skipping ahead.
    std::vector<std::uint8_t> bad = header(2, 0x04, 0);
    decoder.feed(bad.data(), bad.size());
    const std::vector<std::uint8_t> good = encodeFrame(Ping{1}, 1);
    decoder.feed(good.data(), good.size());
    FrameView frame;
    ErrorCode error = ErrorCode::None;
    EXPECT_EQ(decoder.next(frame, error), FrameDecoder::Status::Error);
    EXPECT_EQ(decoder.next(frame, error), FrameDecoder::Status::Error);
}

} // namespace
} // namespace kovra::svc
