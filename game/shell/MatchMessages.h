// The three records the players of a match send each other (score, avatar, ready): their byte layout,
// the sender's encoding and the receiver's checked decoding. Every peer uses this one format, so the
// layout is fixed: little-endian, field by field, no padding of our own.
#pragma once

#include "game/shell/EquippedItems.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The int32 at offset 0 of every record.
enum MatchMessageType : std::int32_t {
    kMatchMessageScore = 0,
    kMatchMessageAvatar = 1,
    kMatchMessageReady = 2,
};

// 8 bytes: type, alive u8, a padding byte, the score's low 16 bits.
struct MatchScoreMessage {
    bool alive = false;      // the sender's round still runs
    std::uint16_t score = 0; // 0 to 65535: a higher score is sent as 65535
    bool operator==(const MatchScoreMessage&) const = default;
};

// 36 fixed bytes (type, weapon, shoes, face, hat, glasses, hair, torso, wins), then the alias and a NUL.
struct MatchAvatarMessage {
    EquippedItems outfit;  // each index one an outfit may hold
    std::int32_t wins = 0; // the sender's lifetime first places, never negative
    std::string alias;     // valid UTF-8, at most kMaxMatchAlias bytes
    bool operator==(const MatchAvatarMessage& other) const;
};

// 4 bytes: the type alone.
struct MatchReadyMessage {
    bool operator==(const MatchReadyMessage&) const = default;
};

// A well-formed record of a type this version does not know: it is ignored.
struct MatchUnknownMessage {
    std::int32_t type = 0;
    bool operator==(const MatchUnknownMessage&) const = default;
};

using MatchMessage =
    std::variant<MatchScoreMessage, MatchAvatarMessage, MatchReadyMessage, MatchUnknownMessage>;

// A received record: the message, or why it was refused (then `message` holds nothing useful).
struct DecodedMatchMessage {
    MatchMessage message;
    std::string refusal; // empty when the record was accepted
    bool ok() const { return refusal.empty(); }
};

inline constexpr std::size_t kMatchHeaderBytes = 4;
inline constexpr std::size_t kMatchScoreBytes = 8;
inline constexpr std::size_t kMatchAvatarFixedBytes = 36;
// The longest alias a record carries; a longer one is cut on sending and refused on receiving.
inline constexpr std::size_t kMaxMatchAlias = 32;
// No record is longer; the service's relay has the same cap.
inline constexpr std::size_t kMaxMatchMessageBytes = 256;

// The score held to 0..65535, the 16 bits every peer reads.
std::vector<std::uint8_t> encodeMatchScore(std::int64_t score, bool alive);
// The alias is cut to kMaxMatchAlias bytes on a character boundary; nothing follows its NUL.
std::vector<std::uint8_t> encodeMatchAvatar(const EquippedItems& outfit, std::int32_t wins,
                                            std::string_view alias);
std::vector<std::uint8_t> encodeMatchReady();

// Reads only the bytes given. Refused: under 4 bytes or over kMaxMatchMessageBytes, a score under 8, an
// avatar under 37 bytes, without a NUL after its fixed part, or with an alias that is too long or not
// UTF-8. Taken with a fix: an item index an outfit cannot hold reads as 0 (the default item), a
// negative win count as 0.
DecodedMatchMessage decodeMatchMessage(std::span<const std::uint8_t> bytes);

// The alias cut to at most `limit` bytes without splitting a UTF-8 character.
std::string_view cutUtf8(std::string_view text, std::size_t limit);
