// Fuzzes base64 decoding: any input decodes or fails cleanly, and the two entry points agree.
#include "engine/core/Base64.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<unsigned int>(size);
    unsigned char* decoded = nullptr;
    const int decodedLength = kovra::base64Decode(data, length, &decoded);

    // Exactly the documented capacity, so AddressSanitizer sees any write past it.
    std::vector<unsigned char> direct(size * 3 / 4);
    unsigned int directLength = 0;
    const int result = kovra::_base64Decode(data, length, direct.data(), &directLength);
    if (directLength > direct.size() || (result == 0) != (decoded != nullptr)) {
        std::abort();
    }
    if (decoded != nullptr && (static_cast<unsigned int>(decodedLength) != directLength ||
                               !std::equal(decoded, decoded + directLength, direct.begin()))) {
        std::abort();
    }
    std::free(decoded);
    return 0;
}
