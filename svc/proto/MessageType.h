// The message type codes of the wire protocol.
#pragma once

#include <cstdint>

namespace kovra::svc {

enum class MessageType : std::uint8_t {
    // Client to server.
    Hello = 0x01,
    SignIn = 0x02,
    SetAlias = 0x03,
    Ping = 0x04, // both ways
    Pong = 0x05, // both ways
    ReportAch = 0x10,
    ListAch = 0x11,
    ReportScore = 0x12,
    RankQuery = 0x13,
    TopScores = 0x14,
    Activity = 0x15,
    ResetAch = 0x16,
    MatchRequest = 0x20,
    MatchCancel = 0x21,
    MatchData = 0x22,
    MatchLeave = 0x23,
    // Server to client: replies.
    HelloOk = 0x40,
    SignedIn = 0x41,
    Ok = 0x42,
    Error = 0x43,
    AchResult = 0x44,
    AchList = 0x45,
    Rank = 0x46,
    TopList = 0x47,
    ActivityCount = 0x48,
    MatchQueued = 0x49,
    // Server to client: events (req_id 0).
    MatchFound = 0x80,
    MatchFailed = 0x81,
    MatchDataFrom = 0x82,
    PlayerState = 0x83,
    Superseded = 0x85,
    Bye = 0x86,
};

// Whether the code names a message of this protocol version.
bool isKnownType(std::uint8_t code);
const char* messageTypeName(MessageType type);

} // namespace kovra::svc
