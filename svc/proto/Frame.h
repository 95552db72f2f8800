// Framing: a u32 length (4..4096, the bytes after it), then type, flags and req_id, then the
// payload. The decoder takes bytes as they arrive and hands out whole, checked frames.
#pragma once

#include "svc/proto/ErrorCode.h"
#include "svc/proto/Messages.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kovra::svc {

inline constexpr std::size_t kLengthBytes = 4;
inline constexpr std::size_t kHeaderBytes = 8; // length, type, flags, req_id
inline constexpr std::uint32_t kMinFrameLength = 4;
inline constexpr std::uint32_t kMaxFrameLength = 4096;
inline constexpr std::uint8_t kFlagUnreliable = 0x01;
// The per-connection read buffer: two whole frames.
inline constexpr std::size_t kReadBufferBytes = 8192;

// A frame inside the decoder's buffer; valid until the decoder is next fed.
struct FrameView {
    MessageType type{};
    std::uint8_t flags = 0;
    std::uint16_t reqId = 0;
    std::span<const std::uint8_t> payload;
};

// Appends one whole frame holding the message.
template <class Message>
void appendFrame(std::vector<std::uint8_t>& out, const Message& message, std::uint16_t reqId,
                 std::uint8_t flags = 0) {
    const std::size_t start = out.size();
    out.resize(start + kHeaderBytes);
    encodePayload(message, out);
    const auto length = static_cast<std::uint32_t>(out.size() - start - kLengthBytes);
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
        out[start + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    out[start + 4] = static_cast<std::uint8_t>(Message::kType);
    out[start + 5] = flags;
    out[start + 6] = static_cast<std::uint8_t>(reqId);
    out[start + 7] = static_cast<std::uint8_t>(reqId >> 8);
}

template <class Message>
std::vector<std::uint8_t> encodeFrame(const Message& message, std::uint16_t reqId, std::uint8_t flags = 0) {
    std::vector<std::uint8_t> out;
    appendFrame(out, message, reqId, flags);
    return out;
}

class FrameDecoder {
public:
    enum class Status { NeedMore, Frame, Error };

    // Room left in the buffer; a reader never takes more than this from its socket.
    std::size_t space() const { return kReadBufferBytes - (_bytes.size() - _start); }
    // Takes at most space() bytes.
    void feed(const std::uint8_t* bytes, std::size_t size);
    // The next whole frame, or NeedMore, or Error with BadFrame (a length under 4, an unknown type,
    // a flag other than unreliable-on-MATCH_DATA) or TooLarge (a length over 4096). After an error
    // the connection is to be closed; the decoder stays in error.
    Status next(FrameView& frame, ErrorCode& error);
    // The same without taking the frame: the next call hands out the same one again.
    Status peek(FrameView& frame, ErrorCode& error);
    // The first bytes not yet taken as frames (for telling HTTP from frames).
    std::span<const std::uint8_t> pending() const { return {_bytes.data() + _start, _bytes.size() - _start}; }

private:
    void compact();

    std::vector<std::uint8_t> _bytes;
    std::size_t _start = 0; // bytes before it belong to frames already handed out
    ErrorCode _error = ErrorCode::None;
};

} // namespace kovra::svc
