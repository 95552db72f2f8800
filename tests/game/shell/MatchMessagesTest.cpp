// The match records: the bytes every peer reads, round trips, and what a receiver refuses or fixes.
#include "game/shell/MatchMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns a copy of bytes with value written little-endian over the four bytes from offset, so a
// test can corrupt a single field of an encoded record. at() throws rather than write past the
// end. For example, 0x01020304 at offset 32 becomes 04 03 02 01 there.
Bytes withI32(Bytes bytes, std::size_t offset, std::int32_t value) {
    // The unsigned copy makes the shifts well defined for negative values: -1 writes FF FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    return bytes;
}

// A well-formed avatar record with an empty outfit, a count of 3 and the given alias, used as the
// base that the tests below alter.
Bytes avatarBytes(std::string_view alias = "Alpha") {
    return encodeMatchAvatar(EquippedItems{}, 3, alias);
}

// Decodes bytes and expects success holding Message. On a refusal or another alternative it
// records a failure and returns a default Message, so the caller keeps running instead of
// dereferencing null.
template <class Message> Message decodedAs(const Bytes& bytes) {
    const DecodedMatchMessage decoded = decodeMatchMessage(bytes);
    EXPECT_TRUE(decoded.ok()) << decoded.refusal;
    const Message* message = std::get_if<Message>(&decoded.message);
    EXPECT_NE(message, nullptr);
    return message != nullptr ? *message : Message{};
}

// ---- The bytes every peer reads ----

TEST(MatchMessagesTest, AScoreIsHeldTo16BitsInLittleEndianOrder) {
    // A score record is 8 bytes: type 0 in four bytes, the alive flag at byte 4, a padding byte at
    // 5, and the score at 6 and 7. 70000 is clamped to 65535, written FF FF.
    EXPECT_EQ(encodeMatchScore(70000, true), (Bytes{0, 0, 0, 0, 1, 0, 0xFF, 0xFF}));
    // 513 is 0x0201, so its low byte 01 comes first.
    EXPECT_EQ(encodeMatchScore(513, false), (Bytes{0, 0, 0, 0, 0, 0, 0x01, 0x02}));
}

TEST(MatchMessagesTest, AnAvatarPutsEachItemAtItsOffsetInTheRecordsOwnOrder) {
    const EquippedItems outfit{
        .shoes = 5, .glasses = 6, .face = 3, .hair = 7, .hat = 4, .torso = 8, .weapon = 2};
    const Bytes bytes = encodeMatchAvatar(outfit, 0x01020304, "Bo");
    // 36 fixed bytes, plus the two letters of the alias, plus its NUL.
    ASSERT_EQ(bytes.size(), 36u + 3u);
    // After type 1 the slots run weapon, shoes, face, hat, glasses, hair, torso at offsets 4 to
    // 28, not in the order the outfit is written above. The count follows at 32, where 0x01020304
    // lands as 4, 3, 2, 1.
    const Bytes expectedFixed{1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 4, 0,
                              0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 36), expectedFixed);
    EXPECT_EQ(Bytes(bytes.begin() + 36, bytes.end()), (Bytes{'B', 'o', 0}));

    const MatchAvatarMessage read = decodedAs<MatchAvatarMessage>(bytes);
    EXPECT_EQ(read.outfit.weapon, 2);
    EXPECT_EQ(read.outfit.shoes, 5);
    EXPECT_EQ(read, (MatchAvatarMessage{outfit, 0x01020304, "Bo"}));
}

TEST(MatchMessagesTest, AReadyRecordIsItsTypeAlone) {
    // Type 2 in four little-endian bytes and nothing more.
    EXPECT_EQ(encodeMatchReady(), (Bytes{2, 0, 0, 0}));
    EXPECT_TRUE(std::holds_alternative<MatchReadyMessage>(decodeMatchMessage(encodeMatchReady()).message));
}

// ---- Round trips ----

TEST(MatchMessagesTest, RecordsReadBackAsSent) {
    struct Case {
        const char* name;
        Bytes bytes;
        MatchMessage expected;
    };
    // The case name calls these each slot's highest index; weapon 4, shoes 15, face 17, glasses 14
    // and hair 12 agree with the bounds the index test below checks.
    const EquippedItems fullOutfit{
        .shoes = 15, .glasses = 14, .face = 17, .hair = 12, .hat = 15, .torso = 15, .weapon = 4};
    // The clamp cases pin the sender's side: 65536 goes out as 65535 and -1 as 0, so the receiver
    // only sees the clamped number.
    const Case cases[] = {
        {"score 0, out", encodeMatchScore(0, false), MatchScoreMessage{false, 0}},
        {"score 65535, alive", encodeMatchScore(65535, true), MatchScoreMessage{true, 65535}},
        {"score 65536 is sent as 65535", encodeMatchScore(65536, true), MatchScoreMessage{true, 65535}},
        {"a negative score is sent as 0", encodeMatchScore(-1, false), MatchScoreMessage{false, 0}},
        {"every highest index", encodeMatchAvatar(fullOutfit, 99999, "Zed"),
         MatchAvatarMessage{fullOutfit, 99999, "Zed"}},
        {"an empty alias", encodeMatchAvatar({}, 0, ""), MatchAvatarMessage{{}, 0, ""}},
        {"a UTF-8 alias", encodeMatchAvatar({}, 1, "J\xC3\xB6rg"), MatchAvatarMessage{{}, 1, "J\xC3\xB6rg"}},
        {"32 bytes of alias", encodeMatchAvatar({}, 1, std::string(32, 'x')),
         MatchAvatarMessage{{}, 1, std::string(32, 'x')}},
        {"ready", encodeMatchReady(), MatchReadyMessage{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedMatchMessage decoded = decodeMatchMessage(c.bytes);
        EXPECT_TRUE(decoded.ok()) << decoded.refusal;
        // The variant comparison checks both the alternative held and its fields.
        EXPECT_EQ(decoded.message, c.expected);
    }
}

// ---- What the sender never writes ----

TEST(MatchMessagesTest, TheSenderCutsALongAliasOnACharacterBoundaryAndWritesNothingAfterItsNul) {
    struct Case {
        std::string alias;
        std::string sent;
    };
    const std::string thirtyOne(31, 'a');
    // The alias limit is 32 bytes. 40 letters go out as 32, while 31 letters plus a two-byte
    // letter would make 33, so the letter is dropped whole rather than split into invalid UTF-8.
    // The NUL case is built with an explicit length of 10, so the NUL and what follows actually
    // reach the encoder.
    const Case cases[] = {
        {std::string(40, 'a'), std::string(32, 'a')},
        {thirtyOne + "\xC3\xB6", thirtyOne},     // a two-byte letter across the limit is left out whole
        {"ab\xE2\x82\xAC", "ab\xE2\x82\xAC"},    // a short one is untouched
        {std::string("cut\0hidden", 10), "cut"}, // nothing of a NUL inside the text goes out
    };
    for (const Case& c : cases) {
        const Bytes bytes = encodeMatchAvatar({}, 0, c.alias);
        // Fixed part, then the alias as cut, then one terminating NUL.
        ASSERT_EQ(bytes.size(), 36u + c.sent.size() + 1u);
        EXPECT_EQ(std::string(bytes.begin() + 36, bytes.end() - 1), c.sent);
        EXPECT_EQ(bytes.back(), 0);
        EXPECT_EQ(decodedAs<MatchAvatarMessage>(bytes).alias, c.sent);
    }
}

// ---- What the receiver refuses, fixes or ignores ----

TEST(MatchMessagesTest, MalformedRecordsAreRefusedWithoutReadingPastThem) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes withoutNul = avatarBytes();
    withoutNul.pop_back();
    const Bytes fixedPartOnly(withoutNul.begin(), withoutNul.begin() + 36);
    // An avatar header with zeroed slots, followed by 33 alias bytes and a NUL: one past the
    // 32-byte limit, so the receiver refuses what a sender never writes.
    Bytes longAlias = withI32(Bytes(36, 0), 0, kMatchMessageAvatar);
    longAlias.insert(longAlias.end(), 33, 'x');
    longAlias.push_back(0);
    Bytes notUtf8 = withI32(Bytes(36, 0), 0, kMatchMessageAvatar);
    // 0xC3 starts a two-byte sequence, but 0x28 is not a continuation byte.
    notUtf8.insert(notUtf8.end(), {'a', 0xC3, 0x28, 0});
    // A ready record otherwise ignores trailing bytes, so this case isolates the overall size
    // limit at one byte past kMaxMatchMessageBytes.
    Bytes overlong = encodeMatchReady();
    overlong.resize(kMaxMatchMessageBytes + 1);
    // The short cases fall below the 4-byte type, the 8-byte score, or the avatar's fixed part
    // plus its NUL.
    const Case cases[] = {
        {"empty", {}},
        {"3 bytes", {0, 0, 0}},
        {"a score of 7 bytes", {0, 0, 0, 0, 1, 0, 5}},
        {"an avatar of its fixed part only", fixedPartOnly},
        {"an avatar of 4 bytes", {1, 0, 0, 0}},
        {"an avatar without a NUL", withoutNul},
        {"an alias of 33 bytes", longAlias},
        {"an alias that is not UTF-8", notUtf8},
        {"257 bytes", overlong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeMatchMessage(c.bytes).ok());
    }
}

// Slot offsets follow the layout checked above. An index outside its slot's range reads as 0
// rather than refusing the record. The pairs weapon 4/5 and face 17/18 mark where those ranges
// end.
TEST(MatchMessagesTest, ItemIndicesAnOutfitCannotHoldReadAsTheDefaultItem) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::int32_t sent;
        int EquippedItems::*member;
        int read;
    };
    const Case cases[] = {
        {"weapon -1", 4, -1, &EquippedItems::weapon, 0},
        {"weapon 99", 4, 99, &EquippedItems::weapon, 0},
        {"weapon 5", 4, 5, &EquippedItems::weapon, 0},
        {"weapon 4", 4, 4, &EquippedItems::weapon, 4},
        {"shoes 16", 8, 16, &EquippedItems::shoes, 0},
        {"face 17", 12, 17, &EquippedItems::face, 17},
        {"face 18", 12, 18, &EquippedItems::face, 0},
        {"hat INT32_MIN", 16, INT32_MIN, &EquippedItems::hat, 0},
        {"glasses 15", 20, 15, &EquippedItems::glasses, 0},
        {"hair 13", 24, 13, &EquippedItems::hair, 0},
        {"torso 1000", 28, 1000, &EquippedItems::torso, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchAvatarMessage read =
            decodedAs<MatchAvatarMessage>(withI32(avatarBytes(), c.offset, c.sent));
        // The member pointer picks the slot under test from the decoded outfit.
        EXPECT_EQ(read.outfit.*c.member, c.read);
    }
    // Offset 32 holds the count, and -7 there reads back as 0.
    EXPECT_EQ(decodedAs<MatchAvatarMessage>(withI32(avatarBytes(), 32, -7)).wins, 0)
        << "a count is never negative";
}

TEST(MatchMessagesTest, PaddingTrailingBytesAndUnknownTypesAreIgnored) {
    Bytes score = encodeMatchScore(300, true);
    // Byte 5 is padding in the score record, and the three bytes after its 8 are surplus; neither
    // changes the decoded score.
    score[5] = 0xAB;
    score.insert(score.end(), {9, 9, 9});
    EXPECT_EQ(decodedAs<MatchScoreMessage>(score), (MatchScoreMessage{true, 300}));

    Bytes avatar = avatarBytes("Al");
    avatar.insert(avatar.end(), {'Z', 'Z', 0xFF});
    EXPECT_EQ(decodedAs<MatchAvatarMessage>(avatar).alias, "Al") << "nothing after the NUL is read";

    Bytes ready = encodeMatchReady();
    ready.push_back(7);
    EXPECT_TRUE(std::holds_alternative<MatchReadyMessage>(decodeMatchMessage(ready).message));

    // A type the decoder doesn't know still decodes successfully, carrying its type. All-FF bytes
    // read as the signed value -1.
    EXPECT_EQ(decodedAs<MatchUnknownMessage>(Bytes{7, 0, 0, 0}).type, 7);
    EXPECT_EQ(decodedAs<MatchUnknownMessage>(Bytes{0xFF, 0xFF, 0xFF, 0xFF}).type, -1);
}

} // namespace
