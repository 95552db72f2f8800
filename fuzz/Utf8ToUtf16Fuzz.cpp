// Fuzzes the UTF converters both ways: validity must agree with iconv, and valid text must round-trip
// exactly.
#include "engine/core/ConvertUTF.h"
#include "engine/core/StringUtils.h"

#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Opened once per direction and kept: the oracle's own state is not under test.
bool iconvAccepts(iconv_t converter, std::string_view input) {
    // iconv takes non-const pointers, so the input is copied. The target holds four bytes per
    // input byte plus four, so output room never ends the conversion early.
    std::string source(input);
    std::string target(input.size() * 4 + 4, '\0');
    char* in = source.data();
    std::size_t inLeft = source.size();
    char* out = target.data();
    std::size_t outLeft = target.size();
    // A call with null buffers resets the converter's shift state, so a truncated sequence left by
    // the previous input cannot carry over.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Input counts as accepted only when iconv reports no error and has consumed every byte.
    return iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
}

void checkUTF8Input(std::string_view bytes) {
    static const iconv_t oracle = iconv_open("UTF-16LE", "UTF-8");
    // UTF-8 never gives more UTF-16 units than it has bytes, so one unit per byte is room enough.
    std::u16string utf16(bytes.size(), u'\0');
    const kovra::ConversionStatus to16 = kovra::ConvertUTF8toUTF16(bytes, utf16);
    const bool valid = to16.result == kovra::ConversionResult::conversionOK;
    require(valid == kovra::isLegalUTF8String(bytes));
    require(valid == iconvAccepts(oracle, bytes));

    // The sentinel shows that a refused conversion leaves the output as it was.
    std::u16string viaStringUtils = u"unchanged";
    require(kovra::StringUtils::UTF8ToUTF16(std::string(bytes), viaStringUtils) == valid);
    if (!valid) {
        require(viaStringUtils == u"unchanged");
        return;
    }
    utf16.resize(to16.written);
    // The StringUtils result is compared with the converted units only up to the first zero unit.
    require(viaStringUtils == std::u16string_view(utf16).substr(0, utf16.find(u'\0')));

    // Each UTF-16 unit becomes at most three UTF-8 bytes.
    std::string back(utf16.size() * 3, '\0');
    const kovra::ConversionStatus to8 = kovra::ConvertUTF16toUTF8(utf16, back);
    require(to8.result == kovra::ConversionResult::conversionOK);
    require(std::string_view(back).substr(0, to8.written) == bytes);
}

void checkUTF16Input(std::string_view bytes) {
    static const iconv_t oracle = iconv_open("UTF-8", "UTF-16LE");
    // An odd trailing byte is dropped, and the oracle below is given the same even-length prefix.
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    std::string utf8(units.size() * 3, '\0');
    const kovra::ConversionStatus to8 = kovra::ConvertUTF16toUTF8(units, utf8);
    const bool valid = to8.result == kovra::ConversionResult::conversionOK;
    require(valid == iconvAccepts(oracle, bytes.substr(0, units.size() * 2)));

    std::string viaStringUtils = "unchanged";
    // Only run, to reach the converter; its result is not checked.
    kovra::StringUtils::UTF16ToUTF8(units, viaStringUtils);
    if (!valid) {
        return;
    }
    utf8.resize(to8.written);
    std::u16string back(utf8.size(), u'\0');
    const kovra::ConversionStatus to16 = kovra::ConvertUTF8toUTF16(utf8, back);
    require(to16.result == kovra::ConversionResult::conversionOK);
    require(std::u16string_view(back).substr(0, to16.written) == units);
}

} // namespace

// The same bytes are tried once as UTF-8 and once as UTF-16.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkUTF8Input(bytes);
    checkUTF16Input(bytes);
    return 0;
}
