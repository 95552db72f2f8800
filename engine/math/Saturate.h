// Float-to-integer conversion that truncates toward zero like a cast, but stays defined outside the
// target's range: NaN gives 0, values beyond the range give the nearest bound.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace kovra {

template <class Int, class Float>
constexpr Int truncateSaturating(Float value) {
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
    if (std::isnan(value)) {
        return 0;
    }
    // The bounds as long double are exact for every integer type up to 64 bits.
    const long double wide = value;
    if (wide <= static_cast<long double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    if (wide >= static_cast<long double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

} // namespace kovra
