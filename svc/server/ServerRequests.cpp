// The service's answers to each message. The sender of everything is the session's signed-in
// player, never anything named in a payload.
#include "svc/proto/SignInProof.h"
#include "svc/server/Server.h"

#include <algorithm>

namespace kovra::svc {
namespace {

// Wall-clock window for ACTIVITY: players active in the last five minutes.
constexpr std::int64_t kActiveWindowMs = 5 * 60 * 1000;
// A reliable MATCH_DATA refused three times within ten seconds closes the connection (see
// handleMatchDataLimit).
constexpr std::int64_t kLimitedReliableWindowMs = 10000;
constexpr std::size_t kLimitedReliableToClose = 3;

// Every message type numbered 0x40 or above is one the service sends.
bool isServerToClient(MessageType type) {
    return static_cast<std::uint8_t>(type) >= 0x40;
}

// The only messages a connection may send before it signs in.
bool allowedBeforeSignIn(MessageType type) {
    return type == MessageType::Hello || type == MessageType::SignIn || type == MessageType::Ping ||
           type == MessageType::Pong;
}

} // namespace

// Replies are queued as reliable, so the soft queue limit never drops them; only the hard limit
// can close the session instead.
template <class Message> void Server::reply(Session& session, std::uint16_t reqId, const Message& message) {
    const std::vector<std::uint8_t> frame = encodeFrame(message, reqId);
    queue(session, frame, false);
}

void Server::replyError(Session& session, std::uint16_t reqId, ErrorCode code, const char* detail) {
    reply(session, reqId, Error{code, detail});
}

void Server::replyStoreFailure(Session& session, std::uint16_t reqId) {
    // The detail names the cause only when the store reports itself full; other store failures get
    // an empty detail.
    replyError(session, reqId, ErrorCode::Internal, _store->full() ? "the service's storage is full" : "");
}

// ---- Admission: direction, sign-in and rate limits ----

// A request over the bucket is refused once; until the bucket has been full again, later requests
// wait unread for tokens rather than each costing an answer.
Server::Admission Server::admission(Session& session, const FrameView& frame) {
    // Frames that cost no token: heartbeats, MATCH_DATA (which has its own bucket), and frames
    // handleFrame rejects anyway. With a burst of 20 and a rate of 10/s, the 21st request in an
    // instant is refused, and the 22nd waits unread.
    const bool free = frame.type == MessageType::Ping || frame.type == MessageType::Pong ||
                      frame.type == MessageType::MatchData;
    if (isServerToClient(frame.type) || free || (!session.player && !allowedBeforeSignIn(frame.type))) {
        return Admission::Handle;
    }
    const std::int64_t now = nowMs();
    // The flag is cleared before taking, so once the bucket has refilled completely, the next
    // request over the limit is refused again rather than left waiting.
    if (session.overRequestLimit && session.requests.full(now)) {
        session.overRequestLimit = false;
    }
    if (session.requests.take(now)) {
        return Admission::Handle;
    }
    if (session.overRequestLimit) {
        return Admission::Wait;
    }
    session.overRequestLimit = true;
    return Admission::Refuse;
}

void Server::handleFrame(Session& session, const FrameView& frame) {
    if (isServerToClient(frame.type)) {
        replyError(session, frame.reqId, ErrorCode::BadFrame, "not a client message");
        close(session, "sent a server message");
        return;
    }
    // A frame sent before sign-in gets an error but keeps the connection.
    if (!session.player && !allowedBeforeSignIn(frame.type)) {
        replyError(session, frame.reqId, ErrorCode::NotSignedIn);
        return;
    }
    // The limit is checked before decoding, so a frame over it costs no decode.
    if (frame.type == MessageType::MatchData && !session.matchData.take(nowMs())) {
        handleMatchDataLimit(session, frame);
        return;
    }
    if (frame.type == MessageType::MatchData) {
        relayMatchData(session, frame);
        return;
    }
    // A malformed payload gets the decoder's error code, with the message type's name as detail.
    Decoded<AnyMessage> decoded = decodeAny(frame.type, frame.payload);
    if (!decoded.ok()) {
        replyError(session, frame.reqId, decoded.error, messageTypeName(frame.type));
        return;
    }
    dispatch(session, frame.reqId, decoded.message);
}

// Most of what the service reads: decoded into a message kept for it, so that a relay allocates
// nothing.
void Server::relayMatchData(Session& session, const FrameView& frame) {
    // _matchData is a single member reused for every relay, so its contents are valid only until
    // the next call.
    if (const ErrorCode decoded = decodePayloadInto(frame.payload, _matchData); decoded != ErrorCode::None) {
        replyError(session, frame.reqId, decoded, messageTypeName(frame.type));
        return;
    }
    const bool unreliable = (frame.flags & kFlagUnreliable) != 0;
    if (const ErrorCode error =
            _matchmaker.relay(session.id, _matchData.matchId, _matchData.payload, unreliable);
        error != ErrorCode::None) {
        // A relay refusal is answered even for an unreliable frame.
        replyError(session, frame.reqId, error);
    }
}

// An unreliable frame over the limit is dropped; a reliable one is refused, and the third refusal
// within ten seconds ends the connection.
void Server::handleMatchDataLimit(Session& session, const FrameView& frame) {
    // Unreliable frames over the limit are dropped without a reply and do not count towards
    // closing.
    if ((frame.flags & kFlagUnreliable) != 0) {
        return;
    }
    const std::int64_t now = nowMs();
    auto& refused = session.limitedReliableMs;
    // Refusals older than ten seconds are dropped first: refusals at 0, 4000 and 9000 ms close the
    // connection, but at 0, 4000 and 11000 ms the first has expired and two remain.
    std::erase_if(refused, [&](std::int64_t at) { return now - at > kLimitedReliableWindowMs; });
    refused.push_back(now);
    replyError(session, frame.reqId, ErrorCode::RateLimited, "match data too fast");
    if (refused.size() >= kLimitedReliableToClose) {
        close(session, "match data over the limit");
    }
}

// PONG is taken without an answer. Everything else goes to onSignedInRequest, which handleFrame
// reaches only with a signed-in player, since only these four types are let through before
// sign-in.
void Server::dispatch(Session& session, std::uint16_t reqId, AnyMessage& message) {
    if (const auto* hello = std::get_if<Hello>(&message)) {
        onHello(session, reqId, *hello);
    } else if (const auto* signIn = std::get_if<SignIn>(&message)) {
        onSignIn(session, reqId, *signIn);
    } else if (const auto* ping = std::get_if<Ping>(&message)) {
        reply(session, reqId, Pong{ping->nonce});
    } else if (!std::holds_alternative<Pong>(message)) {
        onSignedInRequest(session, reqId, message);
    }
}

// ---- Handshake and sign-in ----

void Server::onHello(Session& session, std::uint16_t reqId, const Hello& hello) {
    // Checked before the repeat test, so even a second HELLO with a wrong version closes the
    // connection.
    if (hello.magic != kMagic || hello.proto != kProtocolVersion) {
        replyError(session, reqId, ErrorCode::Version, "this service speaks KVS1 version 1");
        close(session, "wrong protocol version");
        return;
    }
    // A repeated HELLO keeps the first nonce, so a proof signed against it stays the one checked.
    if (session.nonce) {
        replyError(session, reqId, ErrorCode::BadField, "HELLO was sent already");
        return;
    }
    Nonce nonce{};
    // On failure no nonce is set, so the client may send HELLO again.
    if (!randomBytes(nonce)) {
        replyError(session, reqId, ErrorCode::Internal);
        return;
    }
    session.nonce = nonce;
    _room.greet(session.id, nowMs());
    HelloOk ok;
    ok.serverId = _store->serverId();
    ok.nonce = nonce;
    ok.serverTimeMs = wallMs();
    ok.maxLength = kMaxFrameLength;
    ok.maxPayload = kMaxMatchPayload;
    ok.heartbeatSeconds = static_cast<std::uint8_t>(_config.heartbeatSeconds);
    ok.registrationOpen = _config.registrationOpen ? 1 : 0;
    reply(session, reqId, ok);
}

// Failures with a known key count for that key from that address; those with unknown keys, for the
// address. A known player's valid proof signs in whatever other keys did.
void Server::onSignIn(Session& session, std::uint16_t reqId, const SignIn& signIn) {
    const std::int64_t now = nowMs();
    // SIGN_IN is refused without a prior HELLO, when already signed in, or while an earlier one
    // awaits a seat; the detail says "HELLO first" only when no nonce exists.
    if (!session.nonce || session.player || session.seatAwaited) {
        replyError(session, reqId, ErrorCode::BadField, session.nonce ? "signed in already" : "HELLO first");
        return;
    }
    std::optional<PlayerRecord> player;
    // false means the store failed; an empty player means the key is unknown.
    if (!_store->findPlayer(signIn.publicKey, player)) {
        replyStoreFailure(session, reqId);
        return;
    }
    const PublicKey* knownKey = player ? &signIn.publicKey : nullptr;
    // The lockout is checked before the signature, so a locked-out source costs no verification.
    if (!_addresses.signInAllowed(session.peer.source, knownKey, now)) {
        replyError(session, reqId, ErrorCode::RateLimited, "too many failed sign-ins; wait a minute");
        return;
    }
    // The signed bytes are built from this service's id, this session's nonce, the key and the
    // alias.
    const std::vector<std::uint8_t> signed_ =
        signInMessage(_store->serverId(), *session.nonce, signIn.publicKey, signIn.alias);
    if (!verifySignature(signIn.publicKey, signed_, signIn.signature)) {
        _addresses.signInFailed(session.peer.source, knownKey, now);
        // The address is logged, not the key.
        _log.write("sign-in with a bad signature from %s", session.peer.text().c_str());
        replyError(session, reqId, ErrorCode::BadSignature);
        return;
    }
    if (player) {
        // For a known player the alias in SIGN_IN is not applied; SET_ALIAS changes it.
        supersedeAndSeat(session, Session::SeatAwaited{*player, reqId, false});
    } else {
        signInAsNew(session, reqId, signIn);
    }
}

void Server::signInAsNew(Session& session, std::uint16_t reqId, const SignIn& signIn) {
    if (signIn.alias.empty()) {
        replyError(session, reqId, ErrorCode::UnknownPlayer,
                   "no player has this key; give an alias to create one");
        return;
    }
    if (!_config.registrationOpen) {
        replyError(session, reqId, ErrorCode::RegistrationClosed);
        return;
    }
    // Taken only after the alias and registration checks, so attempts refused for those reasons
    // use none of the address's registrations.
    if (!_addresses.takeRegistration(session.peer.source, nowMs())) {
        replyError(session, reqId, ErrorCode::RateLimited, "too many new players from this address");
        return;
    }
    PlayerRecord created;
    if (!_store->createPlayer(signIn.publicKey, signIn.alias, wallMs(), created)) {
        replyStoreFailure(session, reqId);
        return;
    }
    supersedeAndSeat(session, Session::SeatAwaited{created, reqId, true});
}

// The player's earlier session gives its seat up to this one, which takes it, or another, or waits.
void Server::supersedeAndSeat(Session& session, const Session::SeatAwaited& signIn) {
    // The earlier session is closed before this one looks for a seat.
    supersede(signIn.player.pid);
    seatOrAwait(session, signIn);
}

void Server::supersede(PlayerId pid) {
    // The earlier session is told SUPERSEDED with request id 0, as a message nobody asked for,
    // then closed.
    if (const auto earlier = _sessionOfPlayer.find(pid); earlier != _sessionOfPlayer.end()) {
        Session& other = *_sessions.find(earlier->second);
        reply(other, 0, Superseded{});
        close(other, "superseded by a new sign-in");
    }
}

// Seated. A session of the same player seated while this one waited gives its seat up too.
void Server::signedIn(Session& session, const Session::SeatAwaited& signIn) {
    const PlayerRecord& player = signIn.player;
    // Checked again because another session of this player may have been seated while this one
    // waited for a seat.
    supersede(player.pid);
    session.player = player;
    // Set after supersede, so the map names this session.
    _sessionOfPlayer[player.pid] = session.id;
    _store->touchPlayers({player.pid}, wallMs());
    _log.write("signed in code=%s alias=\"%s\"%s from %s", player.code.c_str(), player.alias.c_str(),
               signIn.created ? " (new player)" : "", session.peer.text().c_str());
    // Answers with the SIGN_IN's own request id, possibly long after it arrived if it waited for a
    // seat.
    reply(session, signIn.reqId,
          SignedIn{player.alias, player.code, static_cast<std::uint8_t>(signIn.created ? 1 : 0)});
}

// ---- Requests of a signed-in player ----

void Server::onSignedInRequest(Session& session, std::uint16_t reqId, AnyMessage& message) {
    // A reference, so SET_ALIAS updates the session's copy of the player.
    PlayerRecord& player = *session.player;
    // Stored times use the wall clock; the matchmaker below is given the monotonic nowMs().
    const std::int64_t now = wallMs();
    // The result is sent only when the store call succeeded; otherwise a store failure is
    // answered.
    auto answer = [&](bool stored, const auto& result) {
        if (stored) {
            reply(session, reqId, result);
        } else {
            replyStoreFailure(session, reqId);
        }
    };
    if (const auto* alias = std::get_if<SetAlias>(&message)) {
        const bool stored = _store->setAlias(player.pid, alias->alias);
        // The session's alias changes only once the store has it, so the two stay equal.
        if (stored) {
            player.alias = alias->alias;
        }
        answer(stored, Ok{});
    } else if (const auto* report = std::get_if<ReportAch>(&message)) {
        AchievementOutcome outcome;
        const bool stored =
            _store->reportAchievement(player.pid, report->achId, report->percent, now, outcome);
        answer(stored,
               AchResult{report->achId, outcome.percent, static_cast<std::uint8_t>(outcome.newlyCompleted)});
    } else if (std::holds_alternative<ListAch>(message)) {
        AchList list;
        const bool stored = _store->listAchievements(player.pid, list.entries);
        // At most 255 entries are sent.
        list.entries.resize(std::min<std::size_t>(list.entries.size(), 255));
        answer(stored, list);
    } else if (std::holds_alternative<ResetAch>(message)) {
        if (!_config.allowReset) {
            replyError(session, reqId, ErrorCode::BadField, "RESET_ACH is not enabled on this service");
            return;
        }
        answer(_store->resetAchievements(player.pid), Ok{});
    } else if (const auto* score = std::get_if<ReportScore>(&message)) {
        answer(_store->reportScore(player.pid, score->boardId, score->value, now), Ok{});
    } else if (const auto* query = std::get_if<RankQuery>(&message)) {
        RankRecord record;
        const bool stored = _store->rank(player.pid, query->boardId, record);
        answer(stored, Rank{query->boardId, record.rank, record.score, record.players});
    } else if (const auto* top = std::get_if<TopScores>(&message)) {
        onTopScores(session, reqId, *top);
    } else if (std::holds_alternative<Activity>(message)) {
        ActivityCount count;
        // Counts players active since five minutes before now: at now = 1,000,000 ms, since
        // 700,000.
        answer(_store->countActiveSince(now - kActiveWindowMs, count.players), count);
    } else if (const auto* request = std::get_if<MatchRequest>(&message)) {
        // false means this session is already queued.
        if (!_matchmaker.request(session.id, player.alias, request->minPlayers, request->maxPlayers,
                                 nowMs())) {
            replyError(session, reqId, ErrorCode::AlreadyQueued);
            return;
        }
        reply(session, reqId, MatchQueued{});
        // A tick right after queueing can start a match at once; MATCH_QUEUED was queued first, so
        // it reaches the client before any match news.
        _matchmaker.tick(nowMs());
    } else if (std::holds_alternative<MatchCancel>(message)) {
        // Cancelling is always answered with OK.
        _matchmaker.cancel(session.id);
        reply(session, reqId, Ok{});
    } else if (const auto* leave = std::get_if<MatchLeave>(&message)) {
        const ErrorCode error = _matchmaker.leave(session.id, leave->matchId);
        if (error != ErrorCode::None) {
            replyError(session, reqId, error);
        } else {
            reply(session, reqId, Ok{});
        }
    } else {
        // Reached by a type that decodes but is none of the requests above; it is treated like a
        // server message and closes.
        replyError(session, reqId, ErrorCode::BadFrame, "not a client message");
        close(session, "sent a server message");
    }
}

void Server::onTopScores(Session& session, std::uint16_t reqId, const TopScores& request) {
    std::vector<BoardRow> rows;
    if (!_store->top(request.boardId, request.fromRank, request.count, rows)) {
        replyStoreFailure(session, reqId);
        return;
    }
    TopList list{request.boardId, {}};
    // Ranks count up from the one asked for: fromRank 10 with three rows gives 10, 11 and 12, each
    // marked when the row is the asking player's own.
    std::uint32_t rank = request.fromRank;
    for (const BoardRow& row : rows) {
        const bool self = row.pid == session.player->pid;
        list.entries.push_back(
            TopEntry{rank++, row.alias, row.score, static_cast<std::uint8_t>(self ? 1 : 0)});
    }
    reply(session, reqId, list);
}

} // namespace kovra::svc
