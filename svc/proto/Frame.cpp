// The frame decoder.
#include "svc/proto/Frame.h"

#include <algorithm>

namespace kovra::svc {
namespace {

// Little-endian: the bytes 01 02 00 00 give 0x0201, that is 513.
std::uint32_t readLength(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The cap is checked first, so an oversized length reports TooLarge rather than BadFrame; 4 is the
// least because type, flags and req_id alone take 4 bytes.
ErrorCode checkLength(std::uint32_t length) {
    if (length > kMaxFrameLength) {
        return ErrorCode::TooLarge;
    }
    return length < kMinFrameLength ? ErrorCode::BadFrame : ErrorCode::None;
}

ErrorCode checkTypeAndFlags(std::uint8_t type, std::uint8_t flags) {
    if (!isKnownType(type)) {
        return ErrorCode::BadFrame;
    }
    // Only MATCH_DATA may carry the unreliable bit; any flag on another type, such as 0x01 on
    // PING, is BadFrame.
    const std::uint8_t allowedFlags =
        type == static_cast<std::uint8_t>(MessageType::MatchData) ? kFlagUnreliable : 0;
    return (flags & ~allowedFlags) == 0 ? ErrorCode::None : ErrorCode::BadFrame;
}

} // namespace

void FrameDecoder::feed(const std::uint8_t* bytes, std::size_t size) {
    // Dropping the bytes already handed out first makes space() the real room left; whatever lies
    // past space() is not taken.
    compact();
    _bytes.insert(_bytes.end(), bytes, bytes + std::min(size, space()));
}

void FrameDecoder::compact() {
    if (_start > 0) {
        _bytes.erase(_bytes.begin(), _bytes.begin() + static_cast<std::ptrdiff_t>(_start));
        _start = 0;
    }
}

FrameDecoder::Status FrameDecoder::next(FrameView& frame, ErrorCode& error) {
    const Status status = peek(frame, error);
    if (status == Status::Frame) {
        // Moves past header and payload: a length of 10 is 4 + 10 = 14 bytes, that is 8 of header
        // and 6 of payload.
        _start += kHeaderBytes + frame.payload.size();
    }
    return status;
}

// The header is judged as soon as it is in, so a bad frame is refused before its body arrives.
FrameDecoder::Status FrameDecoder::peek(FrameView& frame, ErrorCode& error) {
    const std::span<const std::uint8_t> waiting = pending();
    // _error sticks: once it is set, every later call returns it without judging the buffer again.
    if (_error == ErrorCode::None && waiting.size() >= kLengthBytes) {
        _error = checkLength(readLength(waiting.data()));
    }
    if (_error == ErrorCode::None && waiting.size() >= kHeaderBytes) {
        _error = checkTypeAndFlags(waiting[4], waiting[5]);
    }
    if (_error != ErrorCode::None) {
        error = _error;
        return Status::Error;
    }
    // Both the full header and the whole body counted by the length must be buffered; the checks
    // above have already held the length to 4096.
    if (waiting.size() < kHeaderBytes || waiting.size() < kLengthBytes + readLength(waiting.data())) {
        return Status::NeedMore;
    }
    const std::uint32_t length = readLength(waiting.data());
    frame.type = static_cast<MessageType>(waiting[4]);
    frame.flags = waiting[5];
    frame.reqId = static_cast<std::uint16_t>(waiting[6] | waiting[7] << 8);
    // The length counts the 4 header bytes after the length field, so a length of 10 gives 6
    // payload bytes starting at offset 8.
    frame.payload = waiting.subspan(kHeaderBytes, length - (kHeaderBytes - kLengthBytes));
    return Status::Frame;
}

} // namespace kovra::svc
