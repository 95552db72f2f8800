// Locale-independent number reading with the engine's seven-decimal cut.
#include "engine/math/NumberText.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace kovra::utils {
namespace {

constexpr std::size_t kBufferSize = 256;
constexpr std::size_t kMaxDecimals = 7;

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return locale;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Drops the digits after the seventh decimal but keeps whatever follows them (an exponent), so
// "1.0000000000000001e-05" reads as 1e-05 and "3.14159265358" as 3.1415926.
void cutDecimals(char* text) {
    char* point = std::strchr(text, '.');
    if (point == nullptr) {
        return;
    }
    char* digits = point + 1;
    std::size_t run = 0;
    while (isDigit(digits[run])) {
        ++run;
    }
    if (run <= kMaxDecimals) {
        return;
    }
    char* rest = digits + run;
    std::memmove(digits + kMaxDecimals, rest, std::strlen(rest) + 1);
}

} // namespace

double atof(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    char buffer[kBufferSize];
    std::strncpy(buffer, text, kBufferSize - 1);
    buffer[kBufferSize - 1] = '\0';
    cutDecimals(buffer);
    return strtod_l(buffer, nullptr, cLocale());
}

} // namespace kovra::utils
