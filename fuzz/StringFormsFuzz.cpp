// Fuzzes the brace-form parsers: no crash, and every number they return comes from the text.
#include "engine/math/StringForms.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Text that strtod can read as infinite or NaN: "inf", "infinity" and "nan" all hold an n, large
// magnitudes need an exponent (e, or p for hex) or a hex prefix, or 39 digits in a row.
bool mayReadNonFinite(std::string_view text) {
    if (text.find_first_of("nNeEpPxX") != std::string_view::npos) {
        return true;
    }
    size_t run = 0;
    for (const char c : text) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run >= 39) {
            return true;
        }
    }
    return false;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool sameBits(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool hasBraces(std::string_view text) {
    return text.find('{') != std::string_view::npos && text.find('}') != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kovra::Vec2 point = kovra::PointFromString(text);
    const kovra::Size size2 = kovra::SizeFromString(text);
    const kovra::Rect rect = kovra::RectFromString(text);

    // Points and sizes share one pair reader.
    check(sameBits(point.x, size2.width) && sameBits(point.y, size2.height));

    const bool pointRead = !(point == kovra::Vec2::ZERO);
    const bool rectRead = !(rect == kovra::Rect::ZERO);
    check(!pointRead || hasBraces(text));
    check(!rectRead || hasBraces(text));

    const bool finite = std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(rect.origin.x) &&
                        std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
                        std::isfinite(rect.size.height);
    check(finite || mayReadNonFinite(text));
    return 0;
}
