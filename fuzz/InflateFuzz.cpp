// Fuzzes the inflaters: zlib and gzip streams and KVZ buffers inflate or fail cleanly, within their
// buffers and the output limit, and the entry points agree on what they report.
#include "engine/core/Limits.h"
#include "engine/platform/ZipUtils.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Reads the last byte, so AddressSanitizer sees a length that overstates the buffer.
void touch(const unsigned char* bytes, long long length) {
    if (length > 0) {
        volatile unsigned char last = bytes[length - 1];
        (void)last;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kovra::ZipUtils;
    const auto length = static_cast<ssize_t>(size);

    // A small hint makes short inputs go through the doubling too.
    unsigned char* grown = nullptr;
    ssize_t grownLength = -1;
    const int status = ZipUtils::inflateMemoryWithHint(data, length, &grown, &grownLength, 64);
    require((status == Z_OK) == (grown != nullptr) && grownLength >= 0 &&
            static_cast<std::size_t>(grownLength) <= kovra::limits::kMaxInflatedSize);
    touch(grown, grownLength);

    unsigned char* plain = nullptr;
    const ssize_t plainLength = ZipUtils::inflateMemory(data, length, &plain);
    require(plainLength == grownLength && (plain != nullptr) == (plainLength > 0));
    require(plainLength == 0 || std::memcmp(plain, grown, static_cast<std::size_t>(plainLength)) == 0);
    std::free(plain);
    std::free(grown);

    unsigned char* unwrapped = nullptr;
    const int unwrappedLength = ZipUtils::inflateKVZBuffer(data, length, &unwrapped);
    require((unwrappedLength > 0) == (unwrapped != nullptr) && unwrappedLength >= -1);
    touch(unwrapped, unwrappedLength);
    std::free(unwrapped);
    return 0;
}
