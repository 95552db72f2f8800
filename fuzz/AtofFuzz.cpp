// Fuzzes the number reader with arbitrary text of any length.
#include "engine/math/NumberText.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    volatile double value = kovra::utils::atof(text.c_str());
    static_cast<void>(value);
    return 0;
}
