// Decoding by type code, and the names of types and error codes.
#include "svc/proto/Messages.h"

#include <array>
#include <utility>

namespace kovra::svc {
namespace {

// Decodes the payload as the Index-th alternative and places the result, even a partly filled one
// on error, at that index together with its error code.
template <std::size_t Index> Decoded<AnyMessage> decodeAlternative(std::span<const std::uint8_t> payload) {
    using Message = std::variant_alternative_t<Index, AnyMessage>;
    Decoded<Message> decoded = decodePayload<Message>(payload);
    return {AnyMessage(std::in_place_index<Index>, std::move(decoded.message)), decoded.error};
}

using Decoder = Decoded<AnyMessage> (*)(std::span<const std::uint8_t>);

// One decoder per type code, null for codes that name no message.
template <std::size_t... Index>
constexpr std::array<Decoder, 256> decoderTable(std::index_sequence<Index...>) {
    // Value-initialised, so every code that no alternative claims stays null.
    std::array<Decoder, 256> table{};
    ((table[static_cast<std::uint8_t>(std::variant_alternative_t<Index, AnyMessage>::kType)] =
          &decodeAlternative<Index>),
     ...);
    return table;
}

// Built at compile time from the variant's alternatives, so adding a message to AnyMessage is
// enough to make its code known and decodable.
constexpr std::array<Decoder, 256> kDecoders =
    decoderTable(std::make_index_sequence<std::variant_size_v<AnyMessage>>());

} // namespace

bool isKnownType(std::uint8_t code) {
    // A byte is known just when some alternative has it as kType; 0x84, for one, has none and is
    // unknown.
    return kDecoders[code] != nullptr;
}

Decoded<AnyMessage> decodeAny(MessageType type, std::span<const std::uint8_t> payload) {
    const Decoder decoder = kDecoders[static_cast<std::uint8_t>(type)];
    // An unknown code yields a default AnyMessage, which holds a Hello, together with BadFrame, so
    // the caller must check the error before using the message.
    if (decoder == nullptr) {
        return {AnyMessage{}, ErrorCode::BadFrame};
    }
    return decoder(payload);
}

MessageType typeOf(const AnyMessage& message) {
    // Reads kType off whichever alternative is held.
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kType; }, message);
}

const char* messageTypeName(MessageType type) {
    // Every enumerator has a case; a value cast from any other byte falls through to "UNKNOWN".
    switch (type) {
    case MessageType::Hello:
        return "HELLO";
    case MessageType::SignIn:
        return "SIGN_IN";
    case MessageType::SetAlias:
        return "SET_ALIAS";
    case MessageType::Ping:
        return "PING";
    case MessageType::Pong:
        return "PONG";
    case MessageType::ReportAch:
        return "REPORT_ACH";
    case MessageType::ListAch:
        return "LIST_ACH";
    case MessageType::ReportScore:
        return "REPORT_SCORE";
    case MessageType::RankQuery:
        return "RANK_QUERY";
    case MessageType::TopScores:
        return "TOP_SCORES";
    case MessageType::Activity:
        return "ACTIVITY";
    case MessageType::ResetAch:
        return "RESET_ACH";
    case MessageType::MatchRequest:
        return "MATCH_REQUEST";
    case MessageType::MatchCancel:
        return "MATCH_CANCEL";
    case MessageType::MatchData:
        return "MATCH_DATA";
    case MessageType::MatchLeave:
        return "MATCH_LEAVE";
    case MessageType::HelloOk:
        return "HELLO_OK";
    case MessageType::SignedIn:
        return "SIGNED_IN";
    case MessageType::Ok:
        return "OK";
    case MessageType::Error:
        return "ERROR";
    case MessageType::AchResult:
        return "ACH_RESULT";
    case MessageType::AchList:
        return "ACH_LIST";
    case MessageType::Rank:
        return "RANK";
    case MessageType::TopList:
        return "TOP_LIST";
    case MessageType::ActivityCount:
        return "ACTIVITY_COUNT";
    case MessageType::MatchQueued:
        return "MATCH_QUEUED";
    case MessageType::MatchFound:
        return "MATCH_FOUND";
    case MessageType::MatchFailed:
        return "MATCH_FAILED";
    case MessageType::MatchDataFrom:
        return "MATCH_DATA_FROM";
    case MessageType::PlayerState:
        return "PLAYER_STATE";
    case MessageType::Superseded:
        return "SUPERSEDED";
    case MessageType::Bye:
        return "BYE";
    }
    return "UNKNOWN";
}

const char* errorCodeName(ErrorCode code) {
    // Every code has a case; a value cast from any other number falls through to "UNKNOWN".
    switch (code) {
    case ErrorCode::None:
        return "NONE";
    case ErrorCode::BadFrame:
        return "BAD_FRAME";
    case ErrorCode::BadField:
        return "BAD_FIELD";
    case ErrorCode::NotSignedIn:
        return "NOT_SIGNED_IN";
    case ErrorCode::UnknownPlayer:
        return "UNKNOWN_PLAYER";
    case ErrorCode::BadSignature:
        return "BAD_SIGNATURE";
    case ErrorCode::RegistrationClosed:
        return "REGISTRATION_CLOSED";
    case ErrorCode::UnknownId:
        return "UNKNOWN_ID";
    case ErrorCode::RateLimited:
        return "RATE_LIMITED";
    case ErrorCode::TooLarge:
        return "TOO_LARGE";
    case ErrorCode::NotInMatch:
        return "NOT_IN_MATCH";
    case ErrorCode::AlreadyQueued:
        return "ALREADY_QUEUED";
    case ErrorCode::Version:
        return "VERSION";
    case ErrorCode::ServerFull:
        return "SERVER_FULL";
    case ErrorCode::Internal:
        return "INTERNAL";
    case ErrorCode::Timeout:
        return "TIMEOUT";
    case ErrorCode::BadAlias:
        return "BAD_ALIAS";
    }
    return "UNKNOWN";
}

} // namespace kovra::svc
