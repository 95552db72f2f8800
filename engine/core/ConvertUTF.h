// Strict conversion between UTF-8, UTF-16 and UTF-32, and the validity checks for UTF-8.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Every converter is strict: an ill-formed UTF-8 sequence (overlong forms, encoded surrogates, values above
// 0x10FFFF), a truncated sequence or an unpaired UTF-16 surrogate stops the conversion and fails it. The
// converters read only the given source and write only into the given target; they never allocate.
namespace kovra {

enum class ConversionResult {
    conversionOK,    // the whole source was converted
    sourceExhausted, // the source ends inside a character
    targetExhausted, // the next character does not fit into the target
    sourceIllegal,   // the source holds an ill-formed sequence
};

// Where a conversion stopped: `read` counts the source units consumed and `written` the target units
// stored, both up to the first character that could not be converted.
struct ConversionStatus {
    ConversionResult result;
    std::size_t read;
    std::size_t written;

    friend bool operator==(const ConversionStatus&, const ConversionStatus&) = default;
};

ConversionStatus ConvertUTF8toUTF16(std::string_view source, std::span<char16_t> target);
ConversionStatus ConvertUTF8toUTF32(std::string_view source, std::span<char32_t> target);
ConversionStatus ConvertUTF16toUTF8(std::u16string_view source, std::span<char> target);

// True when the bytes are exactly one well-formed UTF-8 character.
bool isLegalUTF8(std::string_view sequence);

// True when the whole text is well-formed UTF-8 (the empty text is).
bool isLegalUTF8String(std::string_view text);

} // namespace kovra

// The entry points under the names the engine's text code calls.
namespace llvm {

// Converts UTF-8 into code units of `wideCharWidth` bytes in native byte order: width 1 only validates and
// copies, width 2 gives UTF-16 and width 4 UTF-32. The result must be aligned for its units and hold
// `wideCharWidth` bytes per source byte, which always suffices. Fails on ill-formed input, on another
// width and on a result that is too small or misaligned; `writtenBytes` counts the bytes stored.
bool ConvertUTF8toWide(unsigned wideCharWidth, std::string_view source, std::span<std::byte> result,
                       std::size_t& writtenBytes);

// Converts UTF-16 to UTF-8. When the first unit is 0xFFFE the whole source is read byte-swapped; a leading
// byte-order mark is then dropped. On failure `out` is emptied and the result is false.
bool convertUTF16ToUTF8String(std::u16string_view source, std::string& out);

} // namespace llvm
