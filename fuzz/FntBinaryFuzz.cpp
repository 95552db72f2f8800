// Fuzzes the binary form of the bitmap-font reader: the input follows the "BMF" magic and version as
// blocks, and no block is ever read past its end or the file's.
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/FontFNT.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the magic and the input, so that AddressSanitizer sees any read past the end.
    const std::size_t length = size + 4;
    auto* bytes = new std::uint8_t[length];
    std::memcpy(bytes, "BMF\3", 4);
    std::memcpy(bytes + 4, data, size);
    const kovra::BMFontConfiguration* configuration =
        kovra::BMFontConfiguration::createWithData(bytes, length, "fonts/fuzz.fnt");
    if (configuration == nullptr) {
        std::abort(); // the magic alone makes a (possibly empty) description
    }
    for (const std::uint32_t id : *configuration->getCharacterSet()) {
        if (configuration->getFontDefDictionary().count(id) != 1) {
            std::abort();
        }
    }
    delete[] bytes;
    kovra::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
