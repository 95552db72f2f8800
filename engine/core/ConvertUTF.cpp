// Strict UTF-8/16/32 conversion after the well-formedness rules of the Unicode standard.
#include "engine/core/ConvertUTF.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace kovra {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kFirstHighSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastLowSurrogate = 0xDFFF;
constexpr char16_t kByteOrderMark = 0xFEFF;
// The byte-order mark as it reads when every unit's two bytes are swapped.
constexpr char16_t kSwappedByteOrderMark = 0xFFFE;

// One character read from the front of a source.
struct Decoded {
    ConversionResult result;
    char32_t codePoint;
    std::size_t length; // source units taken
};

// A failed read takes no source units, so convert leaves status.read at the character that failed.
constexpr Decoded failure(ConversionResult result) {
    return {result, 0, 0};
}

// ---- UTF-8
// -------------------------------------------------------------------------------------------------

// The length of the sequence a lead byte starts; 0 for bytes that never start one: continuation bytes, C0
// and C1 (always overlong) and F5 to FF (above 0x10FFFF).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // C0 and C1 leads could only encode values below 0x80, which one byte already holds.
    if (lead < 0xC2) {
        return 0;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return lead < 0xF5 ? 4 : 0;
}

// The second byte is narrowed after these leads: that alone excludes the overlong three- and four-byte
// forms, the encoded surrogates and the values above 0x10FFFF.
std::pair<unsigned char, unsigned char> secondByteRange(unsigned char lead) {
    // E0 80 80 would be an overlong form of 0, ED A0 80 would encode U+D800, and F4 90 80 80 would
    // exceed 0x10FFFF; the narrowed ranges refuse each of them at the second byte.
    switch (lead) {
    case 0xE0:
        return {0xA0, 0xBF};
    case 0xED:
        return {0x80, 0x9F};
    case 0xF0:
        return {0x90, 0xBF};
    case 0xF4:
        return {0x80, 0x8F};
    default:
        return {0x80, 0xBF};
    }
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// A sequence cut short by the end of the text counts as exhausted only when the bytes present are a valid
// start; anything else is ill-formed.
Decoded decodeUTF8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = sequenceLength(lead);
    if (length == 0) {
        return failure(ConversionResult::sourceIllegal);
    }
    if (length == 1) {
        return {ConversionResult::conversionOK, lead, 1};
    }
    const auto [low, high] = secondByteRange(lead);
    // The lead keeps its low 7 - length bits: 5 for two bytes, 4 for three, 3 for four; C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // Running out before a bad byte gives sourceExhausted, so a lone E2 at the end is
        // exhausted while E2 41 is illegal.
        if (i == text.size()) {
            return failure(ConversionResult::sourceExhausted);
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool allowed = i == 1 ? byte >= low && byte <= high : isContinuation(byte);
        if (!allowed) {
            return failure(ConversionResult::sourceIllegal);
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return {ConversionResult::conversionOK, codePoint, length};
}

std::size_t store(char32_t codePoint, std::span<char> target) {
    static constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Neither decoder yields a surrogate or a value above 0x10FFFF, so every value at or above
    // 0x10000 takes four bytes.
    const std::size_t length = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    // Nothing is written unless the whole sequence fits, so a full target never ends in half a
    // character.
    if (target.size() < length) {
        return 0;
    }
    if (length == 1) {
        target[0] = static_cast<char>(codePoint);
        return 1;
    }
    // Continuation bytes fill from the end, six bits each, and what remains goes into the lead:
    // U+20AC gives E2 82 AC.
    for (std::size_t i = length - 1; i > 0; --i) {
        target[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    target[0] = static_cast<char>(kLeadMarks[length] | codePoint);
    return length;
}

// ---- UTF-16
// ------------------------------------------------------------------------------------------------

bool isHighSurrogate(char16_t unit) {
    return unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= kFirstLowSurrogate && unit <= kLastLowSurrogate;
}

Decoded decodeUTF16(std::u16string_view text) {
    const char16_t first = text.front();
    // A low surrogate with no high one before it is illegal.
    if (isLowSurrogate(first)) {
        return failure(ConversionResult::sourceIllegal);
    }
    if (!isHighSurrogate(first)) {
        return {ConversionResult::conversionOK, first, 1};
    }
    if (text.size() < 2) {
        return failure(ConversionResult::sourceExhausted);
    }
    const char16_t second = text[1];
    if (!isLowSurrogate(second)) {
        return failure(ConversionResult::sourceIllegal);
    }
    // D83D DE00 gives (0x3D << 10) | 0x200 = 0xF600, and adding 0x10000 makes U+1F600.
    const char32_t offset =
        (char32_t(first - kFirstHighSurrogate) << 10) | char32_t(second - kFirstLowSurrogate);
    return {ConversionResult::conversionOK, kFirstSupplementary + offset, 2};
}

std::size_t store(char32_t codePoint, std::span<char16_t> target) {
    if (codePoint < kFirstSupplementary) {
        if (target.empty()) {
            return 0;
        }
        target[0] = static_cast<char16_t>(codePoint);
        return 1;
    }
    if (target.size() < 2) {
        return 0;
    }
    const char32_t offset = codePoint - kFirstSupplementary;
    // The reverse of decodeUTF16: the top ten bits of the offset go to the high unit, the low ten
    // to the low unit.
    target[0] = static_cast<char16_t>(kFirstHighSurrogate + (offset >> 10));
    target[1] = static_cast<char16_t>(kFirstLowSurrogate + (offset & 0x3FF));
    return 2;
}

// ---- UTF-32
// ------------------------------------------------------------------------------------------------

std::size_t store(char32_t codePoint, std::span<char32_t> target) {
    if (target.empty()) {
        return 0;
    }
    target[0] = codePoint;
    return 1;
}

// ---- Conversion
// --------------------------------------------------------------------------------------------

template <class SourceView, class Unit>
ConversionStatus convert(SourceView source, std::span<Unit> target, Decoded (*decode)(SourceView)) {
    ConversionStatus status{ConversionResult::conversionOK, 0, 0};
    // read advances only past whole characters, so on a failure it points at the first character
    // not converted and written counts the units stored before it.
    while (status.read < source.size()) {
        const Decoded decoded = decode(source.substr(status.read));
        if (decoded.result != ConversionResult::conversionOK) {
            status.result = decoded.result;
            return status;
        }
        const std::size_t stored = store(decoded.codePoint, target.subspan(status.written));
        if (stored == 0) {
            status.result = ConversionResult::targetExhausted;
            return status;
        }
        status.read += decoded.length;
        status.written += stored;
    }
    return status;
}

template <class Unit>
bool convertUTF8IntoBytes(std::string_view source, std::span<std::byte> result, std::size_t& writtenBytes) {
    // The byte span is viewed as an array of units, which needs their alignment; a misaligned
    // buffer fails with nothing written.
    if (reinterpret_cast<std::uintptr_t>(result.data()) % alignof(Unit) != 0) {
        return false;
    }
    // A byte count that is not a multiple of the unit size leaves its last bytes unused.
    const std::span<Unit> units(reinterpret_cast<Unit*>(result.data()), result.size() / sizeof(Unit));
    const ConversionStatus status = convert(source, units, decodeUTF8);
    // Set on failure too, so the caller sees how many bytes were converted before the stop.
    writtenBytes = status.written * sizeof(Unit);
    return status.result == ConversionResult::conversionOK;
}

bool copyIfLegalUTF8(std::string_view source, std::span<std::byte> result, std::size_t& writtenBytes) {
    // Width 1 keeps the UTF-8 as it is, after a full validation; a target shorter than the source
    // fails before the check.
    if (result.size() < source.size() || !isLegalUTF8String(source)) {
        return false;
    }
    std::memcpy(result.data(), source.data(), source.size());
    writtenBytes = source.size();
    return true;
}

char16_t swapBytes(char16_t unit) {
    return static_cast<char16_t>((unit << 8) | (unit >> 8));
}

} // namespace

ConversionStatus ConvertUTF8toUTF16(std::string_view source, std::span<char16_t> target) {
    return convert(source, target, decodeUTF8);
}

ConversionStatus ConvertUTF8toUTF32(std::string_view source, std::span<char32_t> target) {
    return convert(source, target, decodeUTF8);
}

ConversionStatus ConvertUTF16toUTF8(std::u16string_view source, std::span<char> target) {
    return convert(source, target, decodeUTF16);
}

bool isLegalUTF8(std::string_view sequence) {
    // An empty sequence is no character, so it is not legal here, unlike in isLegalUTF8String.
    if (sequence.empty()) {
        return false;
    }
    const Decoded decoded = decodeUTF8(sequence);
    // Exactly one character and nothing after it: "A" is legal and "AB" is not.
    return decoded.result == ConversionResult::conversionOK && decoded.length == sequence.size();
}

bool isLegalUTF8String(std::string_view text) {
    while (!text.empty()) {
        const Decoded decoded = decodeUTF8(text);
        if (decoded.result != ConversionResult::conversionOK) {
            return false;
        }
        text.remove_prefix(decoded.length);
    }
    return true;
}

} // namespace kovra

namespace llvm {

bool ConvertUTF8toWide(unsigned wideCharWidth, std::string_view source, std::span<std::byte> result,
                       std::size_t& writtenBytes) {
    // Zeroed first, so a return that writes nothing, such as an unsupported width or a misaligned
    // buffer, reports zero bytes.
    writtenBytes = 0;
    switch (wideCharWidth) {
    case 1:
        return kovra::copyIfLegalUTF8(source, result, writtenBytes);
    case 2:
        return kovra::convertUTF8IntoBytes<char16_t>(source, result, writtenBytes);
    case 4:
        return kovra::convertUTF8IntoBytes<char32_t>(source, result, writtenBytes);
    default:
        return false;
    }
}

bool convertUTF16ToUTF8String(std::u16string_view source, std::string& out) {
    std::u16string swapped;
    // A leading swapped mark means the whole text is in the other byte order, so a copy is swapped
    // unit by unit before conversion.
    if (!source.empty() && source.front() == kovra::kSwappedByteOrderMark) {
        swapped.assign(source);
        for (char16_t& unit : swapped) {
            unit = kovra::swapBytes(unit);
        }
        source = swapped;
    }
    // The mark itself is dropped and not converted into the output.
    if (!source.empty() && source.front() == kovra::kByteOrderMark) {
        source.remove_prefix(1);
    }
    // One UTF-16 unit never takes more than three UTF-8 bytes (a surrogate pair takes four for two units).
    std::string converted(source.size() * 3, '\0');
    const kovra::ConversionStatus status = kovra::ConvertUTF16toUTF8(source, converted);
    if (status.result != kovra::ConversionResult::conversionOK) {
        out.clear();
        return false;
    }
    // The buffer was sized for the worst case and is cut back to the bytes actually written.
    converted.resize(status.written);
    out = std::move(converted);
    return true;
}

} // namespace llvm
