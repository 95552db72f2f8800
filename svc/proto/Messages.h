// Every message of the protocol as a plain struct. Each lists its fields once, in wire order, in a
// static `fields(io, message)` that the Writer and the Reader both walk; the caps and validated
// kinds stand there too, so a decoded message is a checked one.
#pragma once

#include "svc/proto/MessageType.h"
#include "svc/proto/Wire.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kovra::svc {

// The default of the proto field in both Hello and HelloOk.
inline constexpr std::uint16_t kProtocolVersion = 1;
// The default of Hello's magic field, so a default-built Hello is sent with it.
inline constexpr std::array<std::uint8_t, 4> kMagic = {'K', 'V', 'S', '1'};
// Caps the bytes of the MatchData and MatchDataFrom payloads and of the MatchFound ticket.
inline constexpr std::size_t kMaxMatchPayload = 256;
// Caps TopScores.count and the number of TopList rows.
inline constexpr std::size_t kMaxTopCount = 25;
// Caps the players a MatchRequest may ask for and the members of the MatchFound roster.
inline constexpr std::size_t kMaxMatchPlayers = 4;
// Scores travel as int64 but must fit an int32: ReportScore takes 0 to 2147483647.
inline constexpr std::int64_t kMaxScore = std::numeric_limits<std::int32_t>::max();
// Byte counts of the fixed-size fields; each alias below is a std::array, so the size is part of
// the type.
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kNonceBytes = 32;
inline constexpr std::size_t kServerIdBytes = 16;

using PublicKey = std::array<std::uint8_t, kPublicKeyBytes>;
using Signature = std::array<std::uint8_t, kSignatureBytes>;
using Nonce = std::array<std::uint8_t, kNonceBytes>;
using ServerId = std::array<std::uint8_t, kServerIdBytes>;

// A message with no payload.
template <MessageType Type> struct Empty {
    // Empty messages differ only in this code, so each alias is a distinct alternative of
    // AnyMessage.
    static constexpr MessageType kType = Type;
    // Neither writes nor reads anything, so the payload is empty.
    template <class Io, class Self> static void fields(Io&, Self&) {}
    bool operator==(const Empty&) const = default;
};

// ---- Client to server ----

struct Hello {
    static constexpr MessageType kType = MessageType::Hello;
    std::array<std::uint8_t, 4> magic = kMagic;
    std::uint16_t proto = kProtocolVersion;
    std::string build;
    // Self is const for the Writer and non-const for the Reader, so one list serves both
    // directions; the order of calls is the wire order, and reordering them changes the protocol.
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.fixed(m.magic);
        io.u16(m.proto);
        io.text(m.build, TextKind::Text);
    }
    bool operator==(const Hello&) const = default;
};

struct SignIn {
    static constexpr MessageType kType = MessageType::SignIn;
    PublicKey publicKey{};
    Signature signature{};
    std::string alias; // empty: sign in only, never create
    // Key, then signature, then alias, in that fixed order.
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.fixed(m.publicKey);
        io.fixed(m.signature);
        io.text(m.alias, TextKind::AliasOrEmpty);
    }
    bool operator==(const SignIn&) const = default;
};

struct SetAlias {
    static constexpr MessageType kType = MessageType::SetAlias;
    std::string alias;
    template <class Io, class Self> static void fields(Io& io, Self& m) { io.text(m.alias, TextKind::Alias); }
    bool operator==(const SetAlias&) const = default;
};

// Ping and Pong share one layout; the type parameter keeps them distinct alternatives with their
// own codes.
template <MessageType Type> struct PingOrPong {
    static constexpr MessageType kType = Type;
    std::uint32_t nonce = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) { io.u32(m.nonce); }
    bool operator==(const PingOrPong&) const = default;
};
using Ping = PingOrPong<MessageType::Ping>;
using Pong = PingOrPong<MessageType::Pong>;

struct ReportAch {
    static constexpr MessageType kType = MessageType::ReportAch;
    std::string achId;
    double percent = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.text(m.achId, TextKind::AchievementId);
        // The percent is a double held between 0.0 and 100.0.
        io.range(m.percent, 0.0, 100.0);
    }
    bool operator==(const ReportAch&) const = default;
};

using ListAch = Empty<MessageType::ListAch>;

struct ReportScore {
    static constexpr MessageType kType = MessageType::ReportScore;
    std::string boardId;
    std::int64_t value = 0;
    std::uint64_t context = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.text(m.boardId, TextKind::BoardId);
        // The value is held between 0 and kMaxScore; the int64 literal gives both bounds the
        // field's type.
        io.range(m.value, std::int64_t{0}, kMaxScore);
        // context is carried as a raw 64-bit value with no bound.
        io.u64(m.context);
    }
    bool operator==(const ReportScore&) const = default;
};

struct RankQuery {
    static constexpr MessageType kType = MessageType::RankQuery;
    std::string boardId;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.text(m.boardId, TextKind::BoardId);
    }
    bool operator==(const RankQuery&) const = default;
};

struct TopScores {
    static constexpr MessageType kType = MessageType::TopScores;
    std::string boardId;
    std::uint32_t fromRank = 1;
    // By default the request asks for ranks 1 to 10.
    std::uint8_t count = 10;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.text(m.boardId, TextKind::BoardId);
        // Ranks count from 1, so a fromRank of 0 is out of range.
        io.range(m.fromRank, std::uint32_t{1}, std::numeric_limits<std::uint32_t>::max());
        // Between 1 and 25 rows.
        io.range(m.count, 1, static_cast<int>(kMaxTopCount));
    }
    bool operator==(const TopScores&) const = default;
};

using Activity = Empty<MessageType::Activity>;
using ResetAch = Empty<MessageType::ResetAch>;

struct MatchRequest {
    static constexpr MessageType kType = MessageType::MatchRequest;
    std::uint8_t minPlayers = 2;
    std::uint8_t maxPlayers = 4;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        // minPlayers is read before maxPlayers is bounded, so the bound already holds the decoded
        // minimum: a minimum of 3 lets the maximum be 3 or 4, and a maximum of 2 after it is out
        // of range. Swapping these two calls would break that check.
        io.range(m.minPlayers, 2, static_cast<int>(kMaxMatchPlayers));
        io.range(m.maxPlayers, m.minPlayers, static_cast<int>(kMaxMatchPlayers));
    }
    bool operator==(const MatchRequest&) const = default;
};

using MatchCancel = Empty<MessageType::MatchCancel>;

// Flag bit 0 of its frame marks it unreliable.
struct MatchData {
    static constexpr MessageType kType = MessageType::MatchData;
    std::uint64_t matchId = 0;
    std::vector<std::uint8_t> payload;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.u64(m.matchId);
        // At most kMaxMatchPayload, 256, bytes.
        io.bytes(m.payload, kMaxMatchPayload);
    }
    bool operator==(const MatchData&) const = default;
};

struct MatchLeave {
    static constexpr MessageType kType = MessageType::MatchLeave;
    std::uint64_t matchId = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) { io.u64(m.matchId); }
    bool operator==(const MatchLeave&) const = default;
};

// ---- Server to client: replies ----

struct HelloOk {
    static constexpr MessageType kType = MessageType::HelloOk;
    std::uint16_t proto = kProtocolVersion;
    ServerId serverId{};
    Nonce nonce{};
    std::int64_t serverTimeMs = 0;
    std::uint16_t maxLength = 0;
    std::uint16_t maxPayload = 0;
    std::uint8_t heartbeatSeconds = 0;
    std::uint8_t registrationOpen = 0;
    // The fields go in this order, proto first; registrationOpen goes through flag(), as do
    // created, newlyCompleted and isSelf below.
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.u16(m.proto);
        io.fixed(m.serverId);
        io.fixed(m.nonce);
        io.i64(m.serverTimeMs);
        io.u16(m.maxLength);
        io.u16(m.maxPayload);
        io.u8(m.heartbeatSeconds);
        io.flag(m.registrationOpen);
    }
    bool operator==(const HelloOk&) const = default;
};

struct SignedIn {
    static constexpr MessageType kType = MessageType::SignedIn;
    std::string alias;
    std::string playerCode;
    std::uint8_t created = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        // Here the alias must be a full one and is never empty, unlike SignIn's.
        io.text(m.alias, TextKind::Alias);
        // 8 base32 characters.
        io.text(m.playerCode, TextKind::PlayerCode);
        io.flag(m.created);
    }
    bool operator==(const SignedIn&) const = default;
};

using Ok = Empty<MessageType::Ok>;

// ERROR and MATCH_FAILED share this layout: an ErrorCode, then printable detail text that may be
// empty.
template <MessageType Type> struct CodeAndDetail {
    static constexpr MessageType kType = Type;
    ErrorCode code = ErrorCode::None;
    std::string detail;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        // Goes through io.code rather than a plain u16, so the field keeps its ErrorCode type on
        // both sides.
        io.code(m.code);
        io.text(m.detail, TextKind::Text);
    }
    bool operator==(const CodeAndDetail&) const = default;
};
using Error = CodeAndDetail<MessageType::Error>;

struct AchResult {
    static constexpr MessageType kType = MessageType::AchResult;
    std::string achId;
    double percent = 0;
    std::uint8_t newlyCompleted = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.text(m.achId, TextKind::AchievementId);
        io.range(m.percent, 0.0, 100.0);
        io.flag(m.newlyCompleted);
    }
    bool operator==(const AchResult&) const = default;
};

struct AchEntry {
    std::string achId;
    double percent = 0;
    std::int64_t updatedMs = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.text(m.achId, TextKind::AchievementId);
        // The same bounds as in ReportAch and AchResult.
        io.range(m.percent, 0.0, 100.0);
        io.i64(m.updatedMs);
    }
    bool operator==(const AchEntry&) const = default;
};

struct AchList {
    static constexpr MessageType kType = MessageType::AchList;
    std::vector<AchEntry> entries;
    // At most 255 entries, each laid out as AchEntry::fields lists.
    template <class Io, class Self> static void fields(Io& io, Self& m) { io.list(m.entries, 255); }
    bool operator==(const AchList&) const = default;
};

struct Rank {
    static constexpr MessageType kType = MessageType::Rank;
    std::string boardId;
    std::int32_t rank = 0; // 0: no score on the board
    std::int64_t score = 0;
    std::uint32_t players = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.text(m.boardId, TextKind::BoardId);
        // Signed, so that 0 can stand for "no score", as noted above.
        io.i32(m.rank);
        io.i64(m.score);
        io.u32(m.players);
    }
    bool operator==(const Rank&) const = default;
};

// A board row carries the alias only: no key, code or player id.
struct TopEntry {
    std::uint32_t rank = 0;
    std::string alias;
    std::int64_t score = 0;
    std::uint8_t isSelf = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.u32(m.rank);
        // A board row's alias must be a full alias, never empty.
        io.text(m.alias, TextKind::Alias);
        io.i64(m.score);
        io.flag(m.isSelf);
    }
    bool operator==(const TopEntry&) const = default;
};

struct TopList {
    static constexpr MessageType kType = MessageType::TopList;
    std::string boardId;
    std::vector<TopEntry> entries;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.text(m.boardId, TextKind::BoardId);
        // At most kMaxTopCount, 25, rows.
        io.list(m.entries, kMaxTopCount);
    }
    bool operator==(const TopList&) const = default;
};

struct ActivityCount {
    static constexpr MessageType kType = MessageType::ActivityCount;
    std::uint32_t players = 0;
    template <class Io, class Self> static void fields(Io& io, Self& m) { io.u32(m.players); }
    bool operator==(const ActivityCount&) const = default;
};

using MatchQueued = Empty<MessageType::MatchQueued>;

// ---- Server to client: events ----

struct RosterEntry {
    std::string handle;
    std::string alias;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        // "p" and 12 lower-case hex digits, as TextKind::Handle demands.
        io.text(m.handle, TextKind::Handle);
        io.text(m.alias, TextKind::Alias);
    }
    bool operator==(const RosterEntry&) const = default;
};

// A sealed match: `expected` is always 0; `relay` and `ticket` are reserved for a relay elsewhere.
struct MatchFound {
    static constexpr MessageType kType = MessageType::MatchFound;
    std::uint64_t matchId = 0;
    std::string selfHandle;
    std::uint8_t expected = 0;
    std::vector<RosterEntry> roster; // every member, self included
    std::string relay;
    std::vector<std::uint8_t> ticket;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.u64(m.matchId);
        io.text(m.selfHandle, TextKind::Handle);
        io.u8(m.expected);
        // At most four members.
        io.list(m.roster, kMaxMatchPlayers);
        // Printable text that may be empty.
        io.text(m.relay, TextKind::Text);
        // Up to 256 bytes, the same cap as a match payload.
        io.bytes(m.ticket, kMaxMatchPayload);
    }
    bool operator==(const MatchFound&) const = default;
};

using MatchFailed = CodeAndDetail<MessageType::MatchFailed>;

struct MatchDataFrom {
    static constexpr MessageType kType = MessageType::MatchDataFrom;
    std::uint64_t matchId = 0;
    std::string fromHandle;
    std::vector<std::uint8_t> payload;
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.u64(m.matchId);
        io.text(m.fromHandle, TextKind::Handle);
        io.bytes(m.payload, kMaxMatchPayload);
    }
    bool operator==(const MatchDataFrom&) const = default;
};

// The only states on the wire; PlayerState keeps the raw byte, so it is range-checked before
// anything casts it to PeerState.
enum class PeerState : std::uint8_t { Connected = 1, Disconnected = 2 };

struct PlayerState {
    static constexpr MessageType kType = MessageType::PlayerState;
    std::uint64_t matchId = 0;
    std::string handle;
    std::uint8_t state = 0; // a PeerState
    template <class Io, class Self> static void fields(Io& io, Self& m) {
        io.u64(m.matchId);
        io.text(m.handle, TextKind::Handle);
        // Only 1 and 2, the two PeerState values, are in range; 0 is refused.
        io.range(m.state, 1, 2);
    }
    bool operator==(const PlayerState&) const = default;
};

using Superseded = Empty<MessageType::Superseded>;

struct Bye {
    static constexpr MessageType kType = MessageType::Bye;
    std::uint16_t code = 0;
    // A raw u16, not checked against ErrorCode.
    template <class Io, class Self> static void fields(Io& io, Self& m) { io.u16(m.code); }
    bool operator==(const Bye&) const = default;
};

// ---- Every message, and the codec over them ----

using AnyMessage =
    std::variant<Hello, SignIn, SetAlias, Ping, Pong, ReportAch, ListAch, ReportScore, RankQuery, TopScores,
                 Activity, ResetAch, MatchRequest, MatchCancel, MatchData, MatchLeave, HelloOk, SignedIn, Ok,
                 Error, AchResult, AchList, Rank, TopList, ActivityCount, MatchQueued, MatchFound,
                 MatchFailed, MatchDataFrom, PlayerState, Superseded, Bye>;

// Pairs a message with the error its decoding met; ok() holds only for None, and on failure the
// message may be partly filled.
template <class Message> struct Decoded {
    Message message{};
    ErrorCode error = ErrorCode::None;
    bool ok() const { return error == ErrorCode::None; }
};

template <class Message> void encodePayload(const Message& message, std::vector<std::uint8_t>& out) {
    // The Writer appends to out and does not clear it, so appendFrame can reserve the header
    // before the payload is written.
    Writer writer(out);
    Message::fields(writer, message);
}

// Into a message the caller keeps, so that its buffers are reused; on an error it holds a part.
template <class Message>
ErrorCode decodePayloadInto(std::span<const std::uint8_t> payload, Message& message) {
    Reader reader(payload);
    Message::fields(reader, message);
    // All the field reads come first; the error that finish() returns decides whether the decode
    // succeeded.
    return reader.finish();
}

template <class Message> Decoded<Message> decodePayload(std::span<const std::uint8_t> payload) {
    // A fresh message on every call; decodePayloadInto is the form that reuses a caller's buffers.
    Decoded<Message> decoded;
    decoded.error = decodePayloadInto(payload, decoded.message);
    return decoded;
}

// Decodes the payload as the message of that type; an unknown type is BadFrame.
Decoded<AnyMessage> decodeAny(MessageType type, std::span<const std::uint8_t> payload);

// The code of the held alternative, the same kType that appendFrame writes into a frame header.
MessageType typeOf(const AnyMessage& message);

} // namespace kovra::svc
