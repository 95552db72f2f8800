// Fuzzes the text form of the bitmap-font reader: any bytes parse or fail cleanly, and every character
// read has its definition.
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/FontFNT.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes that open with the binary magic belong to the binary target.
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0) {
        return 0;
    }
    // An exact copy, so that AddressSanitizer sees any read past the text.
    auto* text = new std::uint8_t[size];
    std::memcpy(text, data, size);
    const kovra::BMFontConfiguration* configuration =
        kovra::BMFontConfiguration::createWithData(text, size, "fonts/fuzz.fnt");
    if (configuration != nullptr) {
        for (const std::uint32_t id : *configuration->getCharacterSet()) {
            if (configuration->getFontDefDictionary().count(id) != 1) {
                std::abort();
            }
        }
    }
    delete[] text;
    kovra::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
