// The validated kinds of text that cross the wire. Each str8 field names its kind, and the reader
// refuses a field that is not of it.
#pragma once

#include "svc/proto/ErrorCode.h"

#include <cstddef>
#include <string_view>

namespace kovra::svc {

enum class TextKind {
    Alias,         // 1-24 printable ASCII bytes, no space at either end
    AliasOrEmpty,  // an alias, or empty (SIGN_IN: "do not create")
    BoardId,       // an identifier in the board catalogue
    AchievementId, // an identifier in the achievement catalogue
    Handle,        // "p" and 12 lower-case hex digits
    PlayerCode,    // 8 base32 characters
    Text,          // printable ASCII, possibly empty (build, detail, reserved fields)
};

inline constexpr std::size_t kMaxAliasBytes = 24;
inline constexpr std::size_t kMaxIdentifierBytes = 64;
inline constexpr std::size_t kHandleBytes = 13;
inline constexpr std::size_t kPlayerCodeBytes = 8;

bool isPrintableAscii(std::string_view text);
bool isValidAlias(std::string_view alias);
// 1-64 bytes of [A-Za-z0-9_]; catalogue membership is checked apart.
bool isIdentifierShape(std::string_view id);
bool isValidHandle(std::string_view handle);
bool isValidPlayerCode(std::string_view code);

// None when the text is of the kind; BadField when its shape is wrong; UnknownId for a well-formed
// identifier outside its catalogue; BadAlias for a malformed alias.
ErrorCode checkText(std::string_view text, TextKind kind);

} // namespace kovra::svc
