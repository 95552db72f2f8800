// The service's frame decoder and every message reader: bytes arrive in pieces of sizes the input
// picks; a peek sees what the next take hands out, and every frame that decodes must encode back to
// exactly the payload it came from.
#include "svc/proto/Frame.h"

#include <cstdlib>

namespace {

kovra::svc::FrameDecoder::Status peekThenTake(kovra::svc::FrameDecoder& decoder, kovra::svc::FrameView& frame,
                                              kovra::svc::ErrorCode& error) {
    kovra::svc::FrameView peeked;
    kovra::svc::ErrorCode peekError = kovra::svc::ErrorCode::None;
    const auto seen = decoder.peek(peeked, peekError);
    const auto taken = decoder.next(frame, error);
    const bool same =
        taken != kovra::svc::FrameDecoder::Status::Frame ||
        (peeked.type == frame.type && peeked.reqId == frame.reqId &&
         peeked.payload.data() == frame.payload.data() && peeked.payload.size() == frame.payload.size());
    if (seen != taken || peekError != error || !same) {
        std::abort();
    }
    return taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kovra::svc;
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 64;
    FrameDecoder decoder;
    for (std::size_t offset = 1; offset < size; offset += piece) {
        const std::size_t length = std::min(piece, size - offset);
        decoder.feed(data + offset, length);
        FrameView frame;
        ErrorCode error = ErrorCode::None;
        FrameDecoder::Status status;
        while ((status = peekThenTake(decoder, frame, error)) == FrameDecoder::Status::Frame) {
            const Decoded<AnyMessage> decoded = decodeAny(frame.type, frame.payload);
            if (!decoded.ok()) {
                continue;
            }
            std::vector<std::uint8_t> again;
            std::visit([&](const auto& message) { encodePayload(message, again); }, decoded.message);
            if (again.size() != frame.payload.size() ||
                !std::equal(again.begin(), again.end(), frame.payload.begin())) {
                std::abort();
            }
        }
        if (status == FrameDecoder::Status::Error) {
            return 0;
        }
    }
    return 0;
}
