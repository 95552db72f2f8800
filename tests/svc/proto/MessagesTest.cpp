// Messages: every type survives a round trip through its frame; golden bytes pin the layout; the
// reader refuses truncated fields, over-long strings, bad kinds and out-of-range values.
#include "svc/proto/Messages.h"
#include "svc/proto/Frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovra::svc {
namespace {

// One filled-in example of every message.
std::vector<AnyMessage> examples() {
    SignIn signIn;
    signIn.publicKey.fill(7);
    signIn.signature.fill(9);
    signIn.alias = "Alpha One";
    HelloOk helloOk;
    helloOk.serverId.fill(1);
    helloOk.nonce.fill(2);
    // Needs more than 32 bits, so a time field cut to 32 bits would fail the round trip.
    helloOk.serverTimeMs = 1700000000000;
    helloOk.maxLength = 4096;
    helloOk.maxPayload = 256;
    helloOk.heartbeatSeconds = 5;
    helloOk.registrationOpen = 1;
    // Every byte of the 64-bit value differs, so any byte-order fault in that field changes the
    // decoded value.
    MatchFound found{0x1122334455667788,
                     "p0123456789ab",
                     0,
                     {{"p0123456789ab", "Alpha"}, {"pba9876543210", "Bravo"}},
                     "",
                     {}};
    // The round-trip test requires exactly one example per AnyMessage alternative, so a new
    // message type needs one here. Several values sit on the reader's limits: the score 2147483647
    // (2^31 is refused), the 256-byte MatchData payload (257 is TooLarge), the page of 25 (26 is
    // refused) and match sizes 2 to 4 (1 and 5 are refused).
    return {
        Hello{kMagic, 1, "kovra test"},
        signIn,
        SetAlias{"New Name"},
        Ping{42},
        Pong{43},
        ReportAch{"kAchKVWB2Buy5", 50.5},
        ListAch{},
        ReportScore{"kLeaderboardKVWB2Uzis", 2147483647, 9},
        RankQuery{"kLeaderboardKVWB2Pistols"},
        TopScores{"kLeaderboardKVWB2Shotgun", 11, 25},
        Activity{},
        ResetAch{},
        MatchRequest{2, 4},
        MatchCancel{},
        MatchData{77, std::vector<std::uint8_t>(256, 0xAB)},
        MatchLeave{77},
        helloOk,
        SignedIn{"Alpha", "ABCDEFG2", 1},
        Ok{},
        Error{ErrorCode::UnknownId, "no such achievement"},
        AchResult{"kAchKVWB2PistolPro", 100, 1},
        AchList{{{"kAchKVWB2Buy1", 100, 5}, {"kAchKVWB2Buy10", 20, 6}}},
        Rank{"kLeaderboardKVWB2Lazorz", 3, 1500, 10},
        TopList{"kLeaderboardKVWB2Lazorz", {{1, "Alpha", 900, 0}, {2, "Bravo", 800, 1}}},
        ActivityCount{12},
        MatchQueued{},
        found,
        MatchFailed{ErrorCode::Timeout, "no match found in time"},
        MatchDataFrom{77, "p0123456789ab", {0, 0, 0, 0, 1, 0, 0x70, 0x11}},
        PlayerState{77, "pba9876543210", 2},
        Superseded{},
        Bye{0},
    };
}

// std::visit calls encodeFrame with the concrete type that the alternative holds.
std::vector<std::uint8_t> frameOf(const AnyMessage& message, std::uint16_t reqId) {
    return std::visit([&](const auto& m) { return encodeFrame(m, reqId); }, message);
}

TEST(Messages, EveryTypeRoundTripsThroughItsFrame) {
    const std::vector<AnyMessage> all = examples();
    ASSERT_EQ(all.size(), std::variant_size_v<AnyMessage>) << "one example per message type";
    for (const AnyMessage& message : all) {
        SCOPED_TRACE(messageTypeName(typeOf(message)));
        // reqId 0x1234 has two different bytes, so swapping them would fail the reqId check below.
        const std::vector<std::uint8_t> bytes = frameOf(message, 0x1234);
        FrameDecoder decoder;
        decoder.feed(bytes.data(), bytes.size());
        FrameView frame;
        ErrorCode error = ErrorCode::None;
        ASSERT_EQ(decoder.next(frame, error), FrameDecoder::Status::Frame);
        EXPECT_EQ(frame.type, typeOf(message));
        EXPECT_EQ(frame.reqId, 0x1234);
        // The payload is decoded by the type the frame decoder read, not the type that was
        // encoded, so the type byte and the payload layout are checked together.
        const Decoded<AnyMessage> decoded = decodeAny(frame.type, frame.payload);
        ASSERT_TRUE(decoded.ok()) << errorCodeName(decoded.error);
        EXPECT_TRUE(decoded.message == message);
    }
}

TEST(Messages, GoldenBytes) {
    // Layout: a four-byte little-endian length of all that follows it, then type, flags and a
    // two-byte little-endian reqId, then the payload. Ping's 0x01020304 is written 4, 3, 2, 1.
    EXPECT_EQ(encodeFrame(Ping{0x01020304}, 0x0506),
              (std::vector<std::uint8_t>{8, 0, 0, 0, 0x04, 0, 0x06, 0x05, 4, 3, 2, 1}));
    EXPECT_EQ(encodeFrame(MatchRequest{2, 3}, 1),
              (std::vector<std::uint8_t>{6, 0, 0, 0, 0x20, 0, 1, 0, 2, 3}));
    // The flags byte is 1 for kFlagUnreliable. Length 15 is 4, plus the eight-byte little-endian
    // id, plus a two-byte little-endian byte count, plus the one byte.
    EXPECT_EQ(encodeFrame(MatchData{1, {0xEE}}, 0, kFlagUnreliable),
              (std::vector<std::uint8_t>{15, 0, 0, 0, 0x22, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0xEE}));
    const std::vector<std::uint8_t> hello = encodeFrame(Hello{kMagic, 1, "b"}, 0);
    // Length 12 is 4, plus the four magic bytes, plus the two-byte version 1, plus the string with
    // its one-byte length prefix.
    EXPECT_EQ(hello,
              (std::vector<std::uint8_t>{12, 0, 0, 0, 0x01, 0, 0, 0, 'K', 'V', 'S', '1', 1, 0, 1, 'b'}));
}

// A payload built by hand, as a hostile client would send it.
template <class Message> ErrorCode decodeBytes(const std::vector<std::uint8_t>& payload) {
    // Decodes the payload alone, with no frame around it, and keeps only the error.
    return decodePayload<Message>(payload).error;
}

// The length prefix is one byte, so a text over 255 bytes would wrap; the texts here are at most
// 25 bytes.
std::vector<std::uint8_t> str8(const std::string& text) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Joins field encodings, so a case reads as field + field; a is taken by value, appended to and
// returned.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Encoded by the library's own Writer, so the byte order is the one the reader expects.
std::vector<std::uint8_t> f64(double value) {
    std::vector<std::uint8_t> bytes;
    Writer(bytes).f64(value);
    return bytes;
}

std::vector<std::uint8_t> i64(std::int64_t value) {
    std::vector<std::uint8_t> bytes;
    Writer(bytes).i64(value);
    return bytes;
}

// Each case is decoded while the array is built; the loop below only compares. An alias of 24
// printable ASCII bytes passes and 25 does not. A malformed identifier is BadField, but a
// well-formed one outside its catalogue is UnknownId. The payload must be used exactly, neither
// short nor with bytes left over. An oversize match payload is TooLarge, not BadField.
TEST(Messages, ReaderRefusesBadFields) {
    // Eight zero bytes fill the field after the score, so those payloads are complete and only the
    // score is wrong.
    const std::vector<std::uint8_t> noContext(8, 0);
    struct Case {
        const char* what;
        ErrorCode got;
        // In the cases, {1, 1} is the little-endian match payload length 257, {1, 0, 0, 0, 26} is
        // from-rank 1 then a page of 26, and {200} announces 200 entries with no bytes behind
        // them.
        ErrorCode expected;
    } cases[] = {
        {"alias with a control byte", decodeBytes<SetAlias>(str8("Bad\x01name")), ErrorCode::BadAlias},
        {"alias with a high byte", decodeBytes<SetAlias>(str8("Caf\xc3\xa9")), ErrorCode::BadAlias},
        {"alias over 24 bytes", decodeBytes<SetAlias>(str8(std::string(25, 'a'))), ErrorCode::BadAlias},
        {"alias with a trailing space", decodeBytes<SetAlias>(str8("Alpha ")), ErrorCode::BadAlias},
        {"empty alias", decodeBytes<SetAlias>(str8("")), ErrorCode::BadAlias},
        {"alias of 24 bytes", decodeBytes<SetAlias>(str8(std::string(24, 'a'))), ErrorCode::None},
        {"identifier outside the catalogue", decodeBytes<RankQuery>(str8("kLeaderboardOther")),
         ErrorCode::UnknownId},
        {"identifier of the wrong catalogue", decodeBytes<RankQuery>(str8("kAchKVWB2Buy1")),
         ErrorCode::UnknownId},
        {"identifier with a dot", decodeBytes<RankQuery>(str8("kLeaderboard.x")), ErrorCode::BadField},
        {"string longer than the payload", decodeBytes<RankQuery>({30, 'k'}), ErrorCode::BadField},
        {"truncated integer", decodeBytes<Ping>({1, 2, 3}), ErrorCode::BadField},
        {"bytes left over", decodeBytes<Ping>({1, 2, 3, 4, 5}), ErrorCode::BadField},
        {"percent over 100", decodeBytes<ReportAch>(str8("kAchKVWB2Buy1") + f64(100.5)), ErrorCode::BadField},
        {"percent NaN", decodeBytes<ReportAch>(str8("kAchKVWB2Buy1") + f64(std::nan(""))),
         ErrorCode::BadField},
        {"score -1", decodeBytes<ReportScore>(str8("kLeaderboardKVWB2Uzis") + i64(-1) + noContext),
         ErrorCode::BadField},
        {"score 2^31",
         decodeBytes<ReportScore>(str8("kLeaderboardKVWB2Uzis") + i64(2147483648LL) + noContext),
         ErrorCode::BadField},
        {"match of 1", decodeBytes<MatchRequest>({1, 4}), ErrorCode::BadField},
        {"match min over max", decodeBytes<MatchRequest>({3, 2}), ErrorCode::BadField},
        {"match of 5", decodeBytes<MatchRequest>({2, 5}), ErrorCode::BadField},
        {"top page of 26",
         decodeBytes<TopScores>(str8("kLeaderboardKVWB2Uzis") + std::vector<std::uint8_t>{1, 0, 0, 0, 26}),
         ErrorCode::BadField},
        {"top from rank 0",
         decodeBytes<TopScores>(str8("kLeaderboardKVWB2Uzis") + std::vector<std::uint8_t>{0, 0, 0, 0, 5}),
         ErrorCode::BadField},
        {"match payload of 257",
         decodeBytes<MatchData>(std::vector<std::uint8_t>(8, 0) + std::vector<std::uint8_t>{1, 1} +
                                std::vector<std::uint8_t>(257, 0)),
         ErrorCode::TooLarge},
        {"handle in upper case",
         decodeBytes<PlayerState>(std::vector<std::uint8_t>(8, 0) + str8("p0123456789AB") +
                                  std::vector<std::uint8_t>{2}),
         ErrorCode::BadField},
        {"player state 3",
         decodeBytes<PlayerState>(std::vector<std::uint8_t>(8, 0) + str8("p0123456789ab") +
                                  std::vector<std::uint8_t>{3}),
         ErrorCode::BadField},
        {"roster of 5",
         decodeBytes<MatchFound>(std::vector<std::uint8_t>(8, 0) + str8("p0123456789ab") +
                                 std::vector<std::uint8_t>{0, 5}),
         ErrorCode::BadField},
        {"count larger than the bytes", decodeBytes<AchList>({200}), ErrorCode::BadField},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what << ": got " << errorCodeName(c.got);
    }
}

TEST(Messages, UnknownTypeDecodesAsBadFrame) {
    // Type 0x24, which the frame decoder also refuses, gives BadFrame from decodeAny as well, here
    // with an empty payload.
    EXPECT_EQ(decodeAny(static_cast<MessageType>(0x24), {}).error, ErrorCode::BadFrame);
    // 0x00 and 0xFF are not message types; 0x86 is.
    EXPECT_FALSE(isKnownType(0x00));
    EXPECT_FALSE(isKnownType(0xFF));
    EXPECT_TRUE(isKnownType(0x86));
}

} // namespace
} // namespace kovra::svc
