// The game-service wrapper's match half: hosting through the matchmaker view, the found match and its
// records, the start check, and leaving.
#include "game/shell/GameCenterIos.h"

#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/MatchMessages.h"
#include "game/shell/MatchPlayLayer.h"
#include "game/shell/MatchService.h"
#include "game/shell/MatchmakerViews.h"
#include "game/shell/PlayLayer.h"

#include <cinttypes>

using namespace kovra;

namespace {

// The smallest and largest player counts passed to findMatch once the match scene is running.
constexpr int kMinMatchPlayers = 2;
constexpr int kMaxMatchPlayers = 4;
// What the lobby shows as its expected players until the countdown knows better.
constexpr int kWaitingExpectedPlayers = 100;
// The lobby starts the countdown by itself after this long, whoever has arrived.
constexpr float kLobbyWaitSeconds = 15.0f;
constexpr const char* kWaitingForPlayers = "WAITING FOR PLAYERS...";
constexpr const char* kNoMatchScene = "Cannot retrieve runningscene!";
// The name sent with our avatar when no player is signed in to the service.
constexpr const char* kDefaultDisplayName = "Player";

} // namespace

// ---- Where the match half reaches the game ----

void GameCenterIos::setMatchScenes(SceneMaker matchScene, SceneMaker frontEnd) {
    // The match maker is called in didPresentMatchmakerVC and the front-end maker in
    // endMatchmaking. Either may be empty, and an empty front-end maker falls back to the
    // application's start scene.
    _matchSceneMaker = std::move(matchScene);
    _frontEndMaker = std::move(frontEnd);
}

// Null when there is no application object or its match maker is empty.
Scene* GameCenterIos::makeMatchScene() {
    const AppDelegate* app = AppDelegate::get();
    return app != nullptr && app->sceneMakers.match ? app->sceneMakers.match() : nullptr;
}

// Null without a client. The event handlers are bound again whenever the client hands back a
// different MatchService object from the one last bound, so the handlers sit on the service this
// wrapper last reached here.
MatchService* GameCenterIos::matchService() {
    GameServiceClient* service = client();
    if (service == nullptr) {
        return nullptr;
    }
    MatchService& matches = service->matches();
    if (&matches != _boundMatchService) {
        bindMatchEvents(matches);
    }
    return &matches;
}

MatchmakerViews* GameCenterIos::matchmakerViews() const {
    AppDelegate* app = AppDelegate::get();
    return app != nullptr ? app->platform.matchmakerViews.get() : nullptr;
}

// Null when no play layer is found or the one found is not a match play layer.
MatchPlayLayer* GameCenterIos::findMatchScene() {
    return dynamic_cast<MatchPlayLayer*>(AppDelegate::findPlayLayer());
}

// Every event goes through the hold while the match scene is on its way, so none reaches the game before
// the scene that shows it.
void GameCenterIos::bindMatchEvents(MatchService& service) {
    // Recorded first so that matchService sees this service as bound. Each handler is wrapped in
    // whileAlive and copies its arguments into the held lambda, because a held event can run
    // frames after the service's call has returned.
    _boundMatchService = &service;
    MatchService::Events events;
    events.found = whileAlive([this](const FoundMatch& match) {
        whenMatchSceneRuns([this, match] {
            // Matchmaking may have been cancelled or may have failed while the event was held; a
            // match found then is logged and dropped, not joined.
            if (_matchmaking != Matchmaking::Searching) {
                log("[GameCenter] match %" PRIu64 " was found after matchmaking ended; it is not joined",
                    match.id);
                return;
            }
            matchmakerViewControllerDidFindMatch(match);
        });
    });
    events.failed = whileAlive([this](const std::string& reason) {
        whenMatchSceneRuns([this, reason] { matchmakerViewControllerDidFail(reason); });
    });
    events.data = whileAlive([this](std::uint64_t matchId, const std::string& sender,
                                    const std::vector<std::uint8_t>& bytes) {
        whenMatchSceneRuns([this, matchId, sender, bytes] { matchDidReceiveData(matchId, sender, bytes); });
    });
    events.playerState =
        whileAlive([this](std::uint64_t matchId, const std::string& handle, MatchPlayerState state) {
            whenMatchSceneRuns(
                [this, matchId, handle, state] { matchPlayerDidChangeState(matchId, handle, state); });
        });
    service.setEvents(std::move(events));
}

// ---- Waiting for the match scene ----

void GameCenterIos::whenMatchSceneRuns(std::function<void()> event) {
    // Held events keep their arrival order and run later through checkMatchSceneArrived or
    // runHeldMatchEvents. With no scene pending, the event runs at once.
    if (_pendingMatchScene != nullptr) {
        _heldMatchEvents.push_back(std::move(event));
        return;
    }
    event();
}

// The scene replaces the running one only at the next frame; until it runs, the search waits and match
// events are held. The check runs on the director's clock under a key of its own (the rank wait uses
// the instance itself).
void GameCenterIos::waitForMatchScene(Scene* scene) {
    // Any earlier wait is ended first, so its retain is released and its per-frame check
    // unscheduled before the new scene takes its place.
    stopWaitingForMatchScene();
    _pendingMatchScene = scene;
    // The retain keeps the scene alive while waiting and lets checkMatchSceneArrived read the
    // reference count: above one, something besides this wrapper still holds the scene.
    _pendingMatchScene->retain();
    // Runs every frame, unpaused, until stopWaitingForMatchScene unschedules it under the same
    // key.
    Director::getInstance()->getScheduler()->schedulePerFrame([this](float) { checkMatchSceneArrived(); },
                                                              &_pendingMatchScene, 0, false);
}

// Arrived: the search starts and the held events run. Replaced before it ran (only this wrapper still
// holds it): nothing will run it, so matchmaking ends as if no match scene had come.
void GameCenterIos::checkMatchSceneArrived() {
    const bool arrived = Director::getInstance()->getRunningScene() == _pendingMatchScene;
    // Not running yet and still held elsewhere, for example by the director as the scene to come:
    // keep waiting. A count of one means only this wrapper's retain is left.
    if (!arrived && _pendingMatchScene->getReferenceCount() > 1) {
        return;
    }
    // The wait ends before anything else. Held events, and any events they cause, then run at once
    // instead of being held again, and endMatchmaking, reached through the failure below, sees no
    // scene coming.
    std::vector<std::function<void()>> held = stopWaitingForMatchScene();
    // Only a wait that matchmaking still expects starts a search or fails; if matchmaking was
    // cancelled meanwhile, only the held events run.
    if (_matchmaking == Matchmaking::AwaitingScene) {
        if (arrived) {
            _matchmaking = Matchmaking::Searching;
            if (MatchService* service = matchService()) {
                service->findMatch(kMinMatchPlayers, kMaxMatchPlayers);
            }
        } else {
            matchmakerViewControllerDidFail("the match scene was replaced before it ran");
        }
    }
    // The held events run after the state change, so a held found-match is judged against the new
    // state.
    for (auto& event : held) {
        event();
    }
}

// Returns the held events for the caller to run and leaves none behind. With no scene pending
// there is nothing to stop and nothing to return.
std::vector<std::function<void()>> GameCenterIos::stopWaitingForMatchScene() {
    if (_pendingMatchScene == nullptr) {
        return {};
    }
    // The scheduler is reached only while a director exists.
    if (Director::hasInstance()) {
        Director::getInstance()->getScheduler()->unscheduleUpdate(&_pendingMatchScene);
    }
    _pendingMatchScene->release();
    _pendingMatchScene = nullptr;
    return std::exchange(_heldMatchEvents, {});
}

// Ends the wait and runs what was held, in arrival order.
void GameCenterIos::runHeldMatchEvents() {
    for (auto& event : stopWaitingForMatchScene()) {
        event();
    }
}

// ---- Hosting and the matchmaker view ----

void GameCenterIos::hostMatch() {
    // A second host while one is under way is refused and logged.
    if (isMatchmaking()) {
        log("[GameCenter] hostMatch: matchmaking runs already");
        return;
    }
    MatchmakerViews* views = matchmakerViews();
    if (views == nullptr) {
        log("[GameCenter] hostMatch: there is no matchmaker");
        return;
    }
    // Any previous match is dropped here, including one kept by a failed matchmaking.
    disconnectMatch();
    // The active-player count arrives later and is shown only if matchmaking is still on by then.
    findAllActivity();
    // Set before present so that didPresentMatchmakerVC can tell its callback still belongs to
    // this hosting.
    _matchmaking = Matchmaking::Presenting;
    views->present(whileAlive([this] { didPresentMatchmakerVC(); }),
                   whileAlive([this] { matchmakerViewControllerWasCancelled(); }));
}

void GameCenterIos::didPresentMatchmakerVC() {
    // A presented callback arriving after matchmaking moved on (cancelled, failed or restarted)
    // does nothing.
    if (_matchmaking != Matchmaking::Presenting) {
        return;
    }
    if (AppDelegate* app = AppDelegate::get()) {
        // The multiplayer flag is set before the match scene is made.
        app->isMultiplayer = true;
    }
    Scene* scene = _matchSceneMaker ? _matchSceneMaker() : nullptr;
    // Without a scene or a director, the hosting ends as a failure, which dismisses the matchmaker
    // view.
    if (scene == nullptr || !Director::hasInstance()) {
        matchmakerViewControllerDidFail("the match scene could not be made");
        return;
    }
    Director::getInstance()->replaceScene(scene);
    // The search waits: replaceScene takes effect only at the next frame, and
    // checkMatchSceneArrived starts findMatch once this scene runs.
    _matchmaking = Matchmaking::AwaitingScene;
    waitForMatchScene(scene);
}

void GameCenterIos::matchmakerViewControllerWasCancelled() {
    // A cancel while isMatchmaking is false does nothing.
    if (!isMatchmaking()) {
        return;
    }
    log("Matchmaking VC cancelled");
    // Unlike a failure, a cancel drops the match and asks the service to stop searching.
    disconnectMatch();
    endMatchmaking(true);
}

// The match is kept: the next hostMatch drops it.
void GameCenterIos::matchmakerViewControllerDidFail(const std::string& error) {
    if (!isMatchmaking()) {
        return;
    }
    log("Matchmaking failed: %s", error.c_str());
    endMatchmaking(false);
}

void GameCenterIos::endMatchmaking(bool cancelFind) {
    // Both are read before the state is reset and before runHeldMatchEvents clears the pending
    // scene, because the later steps depend on how things stood when matchmaking ended.
    const bool searching = _matchmaking == Matchmaking::Searching;
    const bool sceneComing = _pendingMatchScene != nullptr;
    _matchmaking = Matchmaking::Idle;
    if (MatchmakerViews* views = matchmakerViews()) {
        views->dismiss();
    }
    MatchService* service = matchService();
    // The service is asked to cancel only a search that was actually running.
    if (cancelFind && searching && service != nullptr) {
        service->cancelFind();
    }
    // If a match scene runs or was about to, the game goes back to the front end at the
    // multiplayer weapon-selection page; otherwise the current scene stays.
    const bool sceneRuns = findMatchScene() != nullptr || sceneComing;
    // Held events run now with the state Idle, so a held found-match is logged and not joined.
    runHeldMatchEvents();
    if (!sceneRuns) {
        return;
    }
    AppDelegate* app = AppDelegate::get();
    if (app != nullptr) {
        app->frontEndStartPage = kStateWeaponSelectMulti;
    }
    // The front-end maker if set, else the application's start scene, else no scene change.
    Scene* frontEnd = _frontEndMaker ? _frontEndMaker() : app != nullptr ? app->createStartScene() : nullptr;
    if (frontEnd != nullptr) {
        Director::getInstance()->replaceScene(frontEnd);
    }
}

void GameCenterIos::matchmakerViewControllerDidFindMatch(const FoundMatch& match) {
    // The start flag and the avatar records are cleared before saveMatch sends our avatar, so the
    // start check begins afresh.
    m_matchStarted = false;
    receivedAvatars = 0;
    _avatarSenders.clear();
    _matchmaking = Matchmaking::Idle;
    if (MatchmakerViews* views = matchmakerViews()) {
        views->dismiss();
    }
    log("Found a match!");
    saveMatch(std::make_unique<LinuxMatch>(match));
}

// ---- The match ----

void GameCenterIos::saveMatch(std::unique_ptr<LinuxMatch> match) {
    // A different match is disconnected first; a match with the same id simply replaces the stored
    // one.
    if (m_pMatch != nullptr && m_pMatch->getId() != match->getId()) {
        disconnectMatch();
    }
    m_pMatch = std::move(match);
    // Our avatar goes out whether or not a match scene is found.
    sendAvatar();
    MatchPlayLayer* scene = findMatchScene();
    // Without a match scene, the match is kept but no lobby is set up.
    if (scene == nullptr) {
        return;
    }
    scene->matchSaved(m_pMatch->getId());
    scene->stopLoading();
    scene->setExpectedPlayers(kWaitingExpectedPlayers);
    log("expect %i players in match", kWaitingExpectedPlayers);
    sendMatchReady();
    scene->showLobbyStatus(kWaitingForPlayers);
    scene->addActivePlayers(0);
    scene->scheduleMatchCountdown(kLobbyWaitSeconds);
}

void GameCenterIos::matchDidReceiveData(std::uint64_t matchId, const std::string& sender,
                                        const std::vector<std::uint8_t>& bytes) {
    // Records for another match, or from a sender the match does not list, are dropped before
    // decoding.
    if (m_pMatch == nullptr || m_pMatch->getId() != matchId || !m_pMatch->hasPlayer(sender)) {
        log("[GameCenter] a record from %s outside the current match is ignored", sender.c_str());
        return;
    }
    MatchPlayLayer* scene = findMatchScene();
    // Without a scene the record is not decoded, but the start check still runs.
    if (scene == nullptr) {
        log("%s", kNoMatchScene);
        checkIfMatchCanStart();
        return;
    }
    const DecodedMatchMessage decoded = decodeMatchMessage(bytes);
    // Undecodable records are logged and skipped. Scores go to the scene and avatars to
    // receivedAvatar; any other message kind only leads to the start check below.
    if (!decoded.ok()) {
        log("[GameCenter] a record from %s is dropped: %s", sender.c_str(), decoded.refusal.c_str());
    } else if (const auto* score = std::get_if<MatchScoreMessage>(&decoded.message)) {
        scene->receivedOpponentScore(score->score, score->alive, sender);
    } else if (const auto* avatar = std::get_if<MatchAvatarMessage>(&decoded.message)) {
        receivedAvatar(sender, *avatar, *scene);
    }
    // Every accepted record re-runs the start check, since an avatar may complete the set of
    // senders.
    checkIfMatchCanStart();
}

// The figure shows the alias the service signed the sender in under; the record's own alias was only
// checked. A repeated avatar adds no figure but counts, as a delivery, towards receivedAvatars.
void GameCenterIos::receivedAvatar(const std::string& sender, const MatchAvatarMessage& avatar,
                                   MatchPlayLayer& scene) {
    if (!scene.hasAvatarOf(sender)) {
        scene.addPlayerAvatar(sender, m_pMatch->aliasOf(sender), avatar.outfit, avatar.wins);
    }
    ++receivedAvatars;
    // The set, not the counter, is what checkIfMatchCanStart reads.
    _avatarSenders.insert(sender);
}

void GameCenterIos::matchPlayerDidChangeState(std::uint64_t matchId, const std::string& player,
                                              MatchPlayerState state) {
    // Notices for another match, or arriving while no match is held, are ignored.
    if (m_pMatch == nullptr || m_pMatch->getId() != matchId) {
        return;
    }
    if (state == MatchPlayerState::Disconnected) {
        if (!m_pMatch->playerLeft(player)) {
            return; // not a player, or gone already: a second notice changes nothing
        }
        // The leaver is shown as scoring 0 and no longer alive.
        if (MatchPlayLayer* scene = findMatchScene()) {
            scene->receivedOpponentScore(0, false, player);
        } else {
            log("%s", kNoMatchScene);
        }
    } else if (m_pMatch->hasPlayer(player)) {
        log("player ID is %s", player.c_str());
    }
    // A departure can leave every remaining player with an avatar, so the start check runs after
    // any notice for this match.
    checkIfMatchCanStart();
}

// Distinct senders: a repeated avatar must not stand in for a player whose figure has not arrived.
void GameCenterIos::checkIfMatchCanStart() {
    // Waits while already started, while there is no match, or while the match still expects
    // players.
    if (m_matchStarted || m_pMatch == nullptr || m_pMatch->expectedPlayerCount() != 0) {
        return;
    }
    // Each listed player must have sent an avatar. With players a and b, two avatars from a give
    // receivedAvatars 2 but senders {a}, so b holds the start. An empty player list starts at
    // once.
    for (const std::string& player : m_pMatch->playerIDs()) {
        if (!_avatarSenders.contains(player)) {
            return;
        }
    }
    startMatch();
}

void GameCenterIos::startMatch() {
    // Set even when no scene is found, so later checks do not start the match again.
    m_matchStarted = true;
    if (MatchPlayLayer* scene = findMatchScene()) {
        scene->beginMatchCountdown(0.0f);
    } else {
        log("%s", kNoMatchScene);
    }
}

// ---- Sending ----

void GameCenterIos::sendToMatch(std::vector<std::uint8_t> bytes, bool reliable) {
    // Nothing is sent without a match or a service; otherwise the bytes go to every player of the
    // match.
    MatchService* service = matchService();
    if (m_pMatch != nullptr && service != nullptr) {
        m_pMatch->sendDataToAllPlayers(*service, std::move(bytes), reliable);
    }
}

void GameCenterIos::sendScore(int score, bool isAlive) {
    // A score sent once the player is no longer alive goes reliably; scores sent while alive go
    // unreliably.
    sendToMatch(encodeMatchScore(score, isAlive), !isAlive);
}

void GameCenterIos::sendAvatar() {
    AppDelegate* app = AppDelegate::get();
    if (app == nullptr) {
        return;
    }
    sendToMatch(encodeMatchAvatar(app->equipped, app->getLifetimeMulti(0), getDisplayName()), true);
}

void GameCenterIos::sendMatchReady() {
    sendToMatch(encodeMatchReady(), true);
}

// The signed-in player's alias, or kDefaultDisplayName when there is no client or no signed-in
// player.
std::string GameCenterIos::getDisplayName() const {
    const GameServiceClient* service = client();
    const std::optional<GameServicePlayer> player = service != nullptr ? service->player() : std::nullopt;
    return player ? player->alias : std::string(kDefaultDisplayName);
}

// ---- Leaving ----

void GameCenterIos::disconnectMatch() {
    // Without a service the match is only forgotten locally; either way m_pMatch ends null.
    if (m_pMatch == nullptr) {
        return;
    }
    if (MatchService* service = matchService()) {
        m_pMatch->disconnect(*service);
    }
    m_pMatch.reset();
}

// Only the current match is disconnected; any other id is ignored.
void GameCenterIos::disconnectMatch(std::uint64_t matchId) {
    if (m_pMatch != nullptr && m_pMatch->getId() == matchId) {
        disconnectMatch();
    }
}

// Clears the match and the start flag but leaves the matchmaking state and the avatar records as
// they are.
void GameCenterIos::resetMatchmaking() {
    disconnectMatch();
    m_matchStarted = false;
}

void GameCenterIos::findAllActivity() {
    MatchService* service = matchService();
    if (service == nullptr) {
        return;
    }
    // An answer without a count is ignored. The count is shown only if the matchmaker views exist
    // and matchmaking still runs when the answer arrives.
    service->queryActivity(whileAlive([this](std::optional<std::uint32_t> players) {
        if (!players) {
            return;
        }
        log("Activity results: %ld players active", static_cast<long>(*players));
        if (MatchmakerViews* views = matchmakerViews(); views != nullptr && isMatchmaking()) {
            views->showActivePlayers(*players);
        }
    }));
}
