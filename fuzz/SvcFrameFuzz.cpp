// The service's frame decoder and every message reader: bytes arrive in pieces of sizes the input
// picks; every frame that decodes must encode back to exactly the payload it came from.
#include "svc/proto/Frame.h"

#include <cstdlib>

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
        while ((status = decoder.next(frame, error)) == FrameDecoder::Status::Frame) {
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
