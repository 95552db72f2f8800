// Formatting into strings, UTF-8/UTF-16 conversion and Unicode classification.
#include "engine/core/StringUtils.h"

#include "engine/core/ConvertUTF.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

namespace kovra {
namespace {

// Caps the result at 102399 characters; with the terminator the heap buffer is at most 100 KiB,
// and longer output is cut.
constexpr int kMaxFormattedLength = 100 * 1024 - 1;
constexpr std::size_t kStackBufferSize = 512;

struct UnitRange {
    char16_t first;
    char16_t last;
};

// Bounds are inclusive, and ranges are tried in the listed order.
template <std::size_t N> bool isInRanges(char16_t unit, const UnitRange (&ranges)[N]) {
    for (const UnitRange& range : ranges) {
        if (unit >= range.first && unit <= range.last) {
            return true;
        }
    }
    return false;
}

// The rare result that outgrows the stack buffer is formatted again into a heap buffer of its size.
__attribute__((format(printf, 2, 0))) std::string formatLong(int length, const char* format, va_list args) {
    // Example: a 200000-character result gets a 102400-byte buffer and is truncated to 102399
    // characters.
    const std::size_t size = static_cast<std::size_t>(std::min(length, kMaxFormattedLength)) + 1;
    // A failed allocation yields an empty string instead of an exception.
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) {
        return {};
    }
    std::vsnprintf(buffer.get(), size, format, args);
    // Copied up to the first NUL.
    return buffer.get();
}

} // namespace

// Never freed, so it outlives every static destructor that might still return it.
const std::string& STD_STRING_EMPTY = *new std::string();

namespace StringUtils {

std::string format(const char* format, ...) {
    char stackBuffer[kStackBufferSize];
    va_list args;
    va_start(args, format);
    va_list retry;
    // The copy is needed because the first vsnprintf consumes args; the retry needs them fresh.
    va_copy(retry, args);
    const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    std::string result;
    // A negative length means a formatting error and leaves the result empty.
    if (length >= 0) {
        // Example: 511 characters fit with the terminator in 512 bytes; 512 need a retry.
        result = static_cast<std::size_t>(length) < sizeof stackBuffer ? std::string(stackBuffer)
                                                                       : formatLong(length, format, retry);
    }
    va_end(retry);
    return result;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // UTF-8 never needs more UTF-16 units than it has bytes.
    std::u16string converted(utf8.size(), u'\0');
    // On failure outUtf16 is left untouched.
    const ConversionStatus status = ConvertUTF8toUTF16(utf8, converted);
    if (status.result != ConversionResult::conversionOK) {
        return false;
    }
    converted.resize(status.written);
    // An embedded NUL cuts the result there.
    const std::size_t end = converted.find(u'\0');
    if (end != std::u16string::npos) {
        converted.resize(end);
    }
    outUtf16 = std::move(converted);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
    if (utf16.empty()) {
        outUtf8.clear();
        return true;
    }
    return llvm::convertUTF16ToUTF8String(utf16, outUtf8);
}

// Single UTF-16 units only, so characters outside the Basic Multilingual Plane never match here or
// in isCJKUnicode.
bool isUnicodeSpace(char16_t unit) {
    static constexpr UnitRange kSpaces[] = {
        {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
        {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
    };
    return isInRanges(unit, kSpaces);
}

bool isCJKUnicode(char16_t unit) {
    static constexpr UnitRange kCJK[] = {
        {0x4E00, 0x9FBF}, {0x2E80, 0x2FDF}, {0x2FF0, 0x30FF}, {0x3100, 0x31BF},
        {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0x31C0, 0x4DFF},
    };
    return isInRanges(unit, kCJK);
}

void trimUTF16Vector(std::vector<char16_t>& text) {
    // Trailing spaces only; text that is all spaces ends up empty.
    while (!text.empty() && isUnicodeSpace(text.back())) {
        text.pop_back();
    }
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& text, char16_t unit) {
    // Counting down from size avoids unsigned underflow at zero. Example: a, b, space, space with
    // a space gives 1; empty or all-matching text gives -1.
    for (std::size_t i = text.size(); i > 0; --i) {
        if (text[i - 1] != unit) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

} // namespace StringUtils
} // namespace kovra
