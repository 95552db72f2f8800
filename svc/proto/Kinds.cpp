// Checks of the validated kinds.
#include "svc/proto/Kinds.h"

#include "svc/proto/Catalogue.h"

#include <algorithm>

namespace kovra::svc {
namespace {

// Only the ASCII ranges are matched, so any byte outside [A-Za-z0-9_], including bytes above 0x7F,
// fails.
bool isIdentifierByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Upper-case letters and the digits 2 to 7 only; lower case, 0, 1, 8 and 9 are refused.
bool isBase32(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7');
}

// Shape comes before membership: "bad id!" gives BadField, while a well-formed identifier absent
// from the catalogue gives UnknownId.
ErrorCode checkIdentifier(std::string_view id, bool (*inCatalogue)(std::string_view)) {
    if (!isIdentifierShape(id)) {
        return ErrorCode::BadField;
    }
    return inCatalogue(id) ? ErrorCode::None : ErrorCode::UnknownId;
}

ErrorCode unless(bool valid, ErrorCode code) {
    return valid ? ErrorCode::None : code;
}

} // namespace

bool isPrintableAscii(std::string_view text) {
    // Empty text passes, since all_of holds over no bytes; tab, newline, 0x7F and any byte with
    // the high bit set fail.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool isValidAlias(std::string_view alias) {
    // Inner spaces are allowed, so "Red Fox" passes but " Red" fails; the emptiness test comes
    // first, so front() and back() are never read on an empty alias.
    return !alias.empty() && alias.size() <= kMaxAliasBytes && isPrintableAscii(alias) &&
           alias.front() != ' ' && alias.back() != ' ';
}

bool isIdentifierShape(std::string_view id) {
    return !id.empty() && id.size() <= kMaxIdentifierBytes &&
           std::all_of(id.begin(), id.end(), isIdentifierByte);
}

bool isValidHandle(std::string_view handle) {
    // Exactly 13 bytes, "p" then 12 hex digits in lower case only, so upper-case hex fails; the
    // length test guards front().
    return handle.size() == kHandleBytes && handle.front() == 'p' &&
           std::all_of(handle.begin() + 1, handle.end(), isLowerHex);
}

bool isValidPlayerCode(std::string_view code) {
    return code.size() == kPlayerCodeBytes && std::all_of(code.begin(), code.end(), isBase32);
}

ErrorCode checkText(std::string_view text, TextKind kind) {
    switch (kind) {
    case TextKind::Alias:
        return unless(isValidAlias(text), ErrorCode::BadAlias);
    case TextKind::AliasOrEmpty:
        return unless(text.empty() || isValidAlias(text), ErrorCode::BadAlias);
    case TextKind::BoardId:
        return checkIdentifier(text, isBoardId);
    case TextKind::AchievementId:
        return checkIdentifier(text, isAchievementId);
    case TextKind::Handle:
        return unless(isValidHandle(text), ErrorCode::BadField);
    case TextKind::PlayerCode:
        return unless(isValidPlayerCode(text), ErrorCode::BadField);
    case TextKind::Text:
        return unless(isPrintableAscii(text), ErrorCode::BadField);
    }
    // Reached only for a value outside the enumerators, which is refused as BadField.
    return ErrorCode::BadField;
}

} // namespace kovra::svc
