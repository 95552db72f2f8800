// Encoding and checked decoding of the match records.
#include "game/shell/MatchMessages.h"

#include "engine/core/ByteReader.h"
#include "engine/core/StringUtils.h"
#include "game/shell/ItemCatalogue.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace {

// The avatar's item words in the record's own order (not the EquippedItems order).
struct AvatarItem {
    ItemCategory category;
    // The EquippedItems field this wire word fills; the encoder and the decoder both walk
    // kAvatarItems, so their field orders agree.
    int EquippedItems::*member;
};
constexpr std::array<AvatarItem, 7> kAvatarItems{{
    {ItemCategory::Weapons, &EquippedItems::weapon},
    {ItemCategory::Shoes, &EquippedItems::shoes},
    {ItemCategory::Faces, &EquippedItems::face},
    {ItemCategory::Hats, &EquippedItems::hat},
    {ItemCategory::Glasses, &EquippedItems::glasses},
    {ItemCategory::Hair, &EquippedItems::hair},
    {ItemCategory::Torso, &EquippedItems::torso},
}};

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    // Low byte first: 300 (0x012C) is written as 2C 01.
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putI32(std::vector<std::uint8_t>& out, std::int32_t value) {
    // Casting to unsigned keeps the two's-complement bits, so -2 goes out as FE FF FF FF, low byte
    // first.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
    }
}

DecodedMatchMessage refused(std::string why) {
    // The message is a default unknown record of type 0, so callers must go by the refusal text,
    // not the message.
    return {MatchUnknownMessage{}, std::move(why)};
}

bool isUtf8(std::string_view text) {
    std::u16string ignored;
    // Only the success flag is used; the UTF-16 copy is dropped.
    return kovra::StringUtils::UTF8ToUTF16(std::string(text), ignored);
}

DecodedMatchMessage decodeScore(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMatchScoreBytes) {
        return refused("a score record of " + std::to_string(bytes.size()) + " bytes (8 needed)");
    }
    // The reader spans exactly the 8 score bytes, so a longer record's tail is ignored, and the
    // length check above keeps each read in range.
    kovra::ByteReader reader(bytes.data(), kMatchScoreBytes);
    reader.skip(kMatchHeaderBytes);
    MatchScoreMessage score;
    score.alive = *reader.readU8() != 0;
    reader.skip(1); // padding, any value
    score.score = *reader.readU16LE();
    return {score, {}};
}

DecodedMatchMessage decodeAvatar(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= kMatchAvatarFixedBytes) {
        return refused("an avatar record of " + std::to_string(bytes.size()) + " bytes (37 needed)");
    }
    // Bounded to the fixed part: after the 4-byte type come seven item words and the wins word, 28
    // + 4 bytes.
    kovra::ByteReader reader(bytes.data(), kMatchAvatarFixedBytes);
    reader.skip(kMatchHeaderBytes);
    MatchAvatarMessage avatar;
    for (const AvatarItem& item : kAvatarItems) {
        avatar.outfit.*item.member = equippableIndex(item.category, *reader.readI32LE());
    }
    // A negative count such as -3 is stored as 0.
    avatar.wins = std::max(*reader.readI32LE(), 0);
    const std::span<const std::uint8_t> rest = bytes.subspan(kMatchAvatarFixedBytes);
    // The alias ends at the first NUL after the fixed part; any bytes after it are never read.
    const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (nul == rest.end()) {
        return refused("an avatar record whose alias has no NUL");
    }
    const std::string_view alias(reinterpret_cast<const char*>(rest.data()),
                                 static_cast<std::size_t>(nul - rest.begin()));
    // The length is checked only after the NUL is found, so a 40-byte alias is refused even in a
    // record well under 256 bytes.
    if (alias.size() > kMaxMatchAlias) {
        return refused("an avatar record with an alias of " + std::to_string(alias.size()) + " bytes");
    }
    if (!isUtf8(alias)) {
        return refused("an avatar record whose alias is not UTF-8");
    }
    avatar.alias = alias;
    return {avatar, {}};
}

} // namespace

bool MatchAvatarMessage::operator==(const MatchAvatarMessage& other) const {
    // The fields are gathered into tuples compared element by element; their order differs from
    // the wire order, which does not matter for equality.
    const auto items = [](const MatchAvatarMessage& message) {
        const EquippedItems& o = message.outfit;
        return std::make_tuple(o.shoes, o.glasses, o.face, o.hair, o.hat, o.torso, o.weapon, message.wins,
                               message.alias);
    };
    return items(*this) == items(other);
}

std::string_view cutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    // cut starts at the first byte that does not fit: with limit 32 and a three-byte character at
    // bytes 31 to 33, text[32] is a continuation byte, so cut falls back to 31 and 31 bytes are
    // kept.
    std::size_t cut = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the character that does not fit.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

std::vector<std::uint8_t> encodeMatchScore(std::int64_t score, bool alive) {
    std::vector<std::uint8_t> out;
    out.reserve(kMatchScoreBytes);
    putI32(out, kMatchMessageScore);
    out.push_back(alive ? 1 : 0);
    out.push_back(0);
    // A wrapped score would tell the others a high score is low.
    putU16(out, static_cast<std::uint16_t>(std::clamp<std::int64_t>(score, 0, UINT16_MAX)));
    return out;
}

std::vector<std::uint8_t> encodeMatchAvatar(const EquippedItems& outfit, std::int32_t wins,
                                            std::string_view alias) {
    // Cutting at the first NUL makes the record's own terminator the first NUL the receiver finds.
    const std::string_view sent = cutUtf8(alias.substr(0, alias.find('\0')), kMaxMatchAlias);
    std::vector<std::uint8_t> out;
    out.reserve(kMatchAvatarFixedBytes + sent.size() + 1);
    putI32(out, kMatchMessageAvatar);
    for (const AvatarItem& item : kAvatarItems) {
        putI32(out, outfit.*item.member);
    }
    putI32(out, wins);
    out.insert(out.end(), sent.begin(), sent.end());
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> encodeMatchReady() {
    std::vector<std::uint8_t> out;
    putI32(out, kMatchMessageReady);
    return out;
}

DecodedMatchMessage decodeMatchMessage(std::span<const std::uint8_t> bytes) {
    // Both bounds are checked before the type is read, so each decoder below sees 4 to 256 bytes.
    if (bytes.size() < kMatchHeaderBytes) {
        return refused("a record of " + std::to_string(bytes.size()) + " bytes");
    }
    if (bytes.size() > kMaxMatchMessageBytes) {
        return refused("a record of " + std::to_string(bytes.size()) + " bytes (at most 256)");
    }
    const std::int32_t type = *kovra::ByteReader(bytes.data(), kMatchHeaderBytes).readI32LE();
    switch (type) {
    case kMatchMessageScore:
        return decodeScore(bytes);
    case kMatchMessageAvatar:
        return decodeAvatar(bytes);
    case kMatchMessageReady:
        // Bytes after the type of a ready record are not checked.
        return {MatchReadyMessage{}, {}};
    default:
        // An unknown type comes back with an empty refusal, so ok() is true and the caller can
        // skip it.
        return {MatchUnknownMessage{type}, {}};
    }
}
