// Text helpers shared by the engine and the game: printf-style formatting, UTF-8/UTF-16 conversion and the
// Unicode classes that line breaking asks about.
#pragma once

#include <string>
#include <vector>

namespace kovra {

// An empty string that lives until the process ends, for functions that return a reference to "no text".
// It is made during static initialisation, so other files' static initialisers must not read it.
extern const std::string& STD_STRING_EMPTY;

namespace StringUtils {

// Formats like printf. Results longer than 102399 characters are cut there; a result that cannot be
// allocated, or a format the C library rejects, gives the empty string. The text ends at its first NUL.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Strict conversion (see ConvertUTF.h). An empty input empties the output and succeeds. On success the
// output holds the text up to its first NUL; on failure the output is left unchanged.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

// Strict conversion. Input starting with 0xFFFE is read byte-swapped, and a leading byte-order mark is
// dropped. On failure the output is emptied.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

bool isUnicodeSpace(char16_t unit);
bool isCJKUnicode(char16_t unit);

// Removes the trailing units for which isUnicodeSpace holds.
void trimUTF16Vector(std::vector<char16_t>& text);

// The index of the last unit that differs from `unit`, or -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& text, char16_t unit);

} // namespace StringUtils
} // namespace kovra
