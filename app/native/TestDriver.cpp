// Running the test driver's script frame by frame.
#include "app/native/TestDriver.h"

#include "app/native/OutputFile.h"
#include "app/native/TouchInjection.h"
#include "app/native/overlay/HouseInterstitial.h"
#include "app/native/overlay/RatingView.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "game/frontend/FrontEndScene.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MatchStanding.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SceneTags.h"

#include <algorithm>
#include <cstdlib>

namespace kovra {
namespace {

using Kind = DriverCommand::Kind;

// ---- The running scene as the driver sees it ----

Node* playLayer() {
    const Scene* scene = Director::getInstance()->getRunningScene();
    return scene != nullptr ? scene->getChildByTag(kPlayLayerTag) : nullptr;
}

FrontEndScene* runningFrontEnd() {
    const Scene* scene = Director::getInstance()->getRunningScene();
    return scene != nullptr ? dynamic_cast<FrontEndScene*>(scene->getChildByTag(kFrontEndLayerTag)) : nullptr;
}

GameScene* runningRound() {
    return dynamic_cast<GameScene*>(playLayer());
}

const MatchStandingSource* runningMatch() {
    return dynamic_cast<const MatchStandingSource*>(playLayer());
}

std::optional<DriverScene> runningKind() {
    if (runningFrontEnd() != nullptr) {
        return DriverScene::FrontEnd;
    }
    if (runningMatch() != nullptr) {
        return DriverScene::Match;
    }
    if (runningRound() != nullptr) {
        return DriverScene::Round;
    }
    return std::nullopt;
}

const char* sceneName(DriverScene scene) {
    switch (scene) {
    case DriverScene::FrontEnd:
        return "frontend";
    case DriverScene::Round:
        return "round";
    case DriverScene::Match:
        return "match";
    }
    return "?";
}

// The node and every parent up to the scene are shown.
bool isShown(const Node* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

std::string labelText(const Node* node) {
    const auto* label = dynamic_cast<const DoubleLabel*>(node);
    return label != nullptr && label->mainLabel != nullptr ? label->mainLabel->getString() : "";
}

// The first shown popup under the node, depth first (titled so, unless the title is empty).
KovraPopup* shownPopup(Node* node, const std::string& title) {
    if (auto* popup = dynamic_cast<KovraPopup*>(node)) {
        const bool titled = title.empty() || labelText(popup->titleLabel) == title;
        return isShown(popup) && titled ? popup : nullptr;
    }
    for (Node* child : node->getChildren()) {
        if (KovraPopup* popup = shownPopup(child, title)) {
            return popup;
        }
    }
    return nullptr;
}

KovraPopup* shownPopup(const std::string& title) {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene != nullptr ? shownPopup(scene, title) : nullptr;
}

// The view of the platform's up over everything (its card, panel or prompt); null when none is.
OverlayView* shownView() {
    const SystemOverlayHost* host = SystemOverlayHost::existing();
    return host != nullptr ? host->getCurrentView() : nullptr;
}

// A card that comes up unasked and holds the game under it until it is closed: an advertisement, the
// rating prompt. (The views a script asks for, such as the matchmaker's, are left to it.)
const OverlayView* shownCard() {
    const OverlayView* view = shownView();
    const bool card = dynamic_cast<const HouseInterstitial*>(view) != nullptr ||
                      dynamic_cast<const RatingView*>(view) != nullptr;
    return card ? view : nullptr;
}

bool isWithin(const Node* node, const Node* ancestor) {
    for (; node != nullptr; node = node->getParent()) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

// Whether something stands over the node that takes a player's touches before it: a view of the
// platform's, or a popup the node is not part of.
bool isCovered(const Node* node) {
    const KovraPopup* popup = shownPopup("");
    return shownView() != nullptr || (popup != nullptr && !isWithin(node, popup));
}

// The button's centre in design points, when it is shown.
std::optional<Vec2> buttonPoint(const KovraPopup& popup, DriverButton which) {
    const Sprite* button = which == DriverButton::Ok ? popup.okButton : popup.noButton;
    if (button == nullptr || !button->isVisible()) {
        return std::nullopt;
    }
    return popup.convertToWorldSpace(button->getPosition());
}

// The shown node at the path of child tags; where siblings share a tag, the shown one.
Node* nodeAtPath(const std::vector<int>& tags) {
    Node* node = Director::getInstance()->getRunningScene();
    for (const int tag : tags) {
        if (node == nullptr) {
            return nullptr;
        }
        Node* next = nullptr;
        for (Node* child : node->getChildren()) {
            if (child->getTag() == tag && isShown(child)) {
                next = child;
                break;
            }
        }
        node = next;
    }
    return node;
}

std::int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::map<std::string, int> savesOfInterest() {
    std::map<std::string, int> saves;
    if (AppDelegate* app = AppDelegate::get()) {
        for (int place = 0; place < 4; ++place) {
            saves["l" + std::to_string(8 + place)] = app->getLifetimeMulti(place);
        }
    }
    const SaveFile save(*UserDefault::getInstance());
    for (const char* key : {"c1", "l6"}) {
        saves[key] = save.getInteger(key);
    }
    return saves;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The first "result" of the script names the file, wherever it stands.
std::string scriptResultPath(const DriverScript& script) {
    for (const DriverCommand& command : script.commands) {
        if (command.kind == Kind::Result) {
            return command.text;
        }
    }
    return "test-result.json";
}

} // namespace

TestDriver::TestDriver(DriverScript script, std::string resultPath)
    : _script(std::move(script)),
      _resultPath(resultPath.empty() ? scriptResultPath(_script) : std::move(resultPath)) {}

std::string TestDriver::resultRefusal(const std::string& path) {
    return outputRefusal(path, kResultSignature, "a test driver's result");
}

bool TestDriver::fromEnvironment(std::unique_ptr<TestDriver>& driver, std::string& error) {
    const std::string path = environment("KOVRA_TEST_DRIVER");
    if (path.empty()) {
        return true;
    }
    std::optional<DriverScript> script = readDriverScript(path, error);
    if (!script) {
        return false;
    }
    driver = std::make_unique<TestDriver>(std::move(*script), environment("KOVRA_TEST_RESULT"));
    return true;
}

std::optional<int> TestDriver::frameStarting() {
    releaseHeld();
    if (_answer) {
        answerPopups();
        closeCards();
    }
    if (_bot) {
        _bot->frame(runningRound(), Director::getInstance()->getDeltaTime());
    }
    watchMatch();
    while (!_finished && _next < _script.commands.size()) {
        const DriverCommand& command = _script.commands[_next];
        if (!_commandStarted) {
            _commandStarted = true;
            _commandStart = Clock::now();
        }
        const Step step = run(command);
        if (command.kind == Kind::Quit) {
            _finished = true;
            return 0;
        }
        if (step == Step::Waiting) {
            const double waited = std::chrono::duration<double>(Clock::now() - _commandStart).count();
            if (command.kind != Kind::Sleep && waited > _timeoutSeconds) {
                _finished = true;
                return fail(command, waitingFor(command));
            }
            return std::nullopt;
        }
        _commandStarted = false;
        _next = command.kind == Kind::Loop ? 0 : _next + 1;
        if (step == Step::NextFrame) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

TestDriver::Step TestDriver::run(const DriverCommand& command) {
    switch (command.kind) {
    case Kind::Timeout:
        _timeoutSeconds = command.seconds;
        return Step::Done;
    case Kind::Result:
        return Step::Done;
    case Kind::Wait:
        return runningKind() == command.scene ? Step::Done : Step::Waiting;
    case Kind::State:
        return runState(command);
    case Kind::Tap:
        return runTap(command);
    case Kind::Popup:
        return runPopup(command);
    case Kind::Answer:
        _answer = command.button;
        return Step::Done;
    case Kind::Key:
        log("test driver: %s:%d: pressing Escape", _script.name.c_str(), command.line);
        pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
        return Step::NextFrame;
    case Kind::Bot:
        _bot = std::make_unique<ShootingBot>(command.seconds, command.stopSeconds,
                                             [this](Vec2 point) { tap(point); });
        return Step::Done;
    case Kind::Settle:
        return runSettle();
    case Kind::Sleep:
        return std::chrono::duration<double>(Clock::now() - _commandStart).count() >= command.seconds
                   ? Step::Done
                   : Step::Waiting;
    case Kind::Loop:
        return Step::NextFrame;
    case Kind::Quit:
        return Step::Done;
    }
    return Step::Done;
}

// As a page's button would: the front end's own change, once no other is pending.
TestDriver::Step TestDriver::runState(const DriverCommand& command) {
    FrontEndScene* frontEnd = runningFrontEnd();
    if (frontEnd == nullptr || frontEnd->changePending || frontEnd->currentPage == nullptr) {
        return Step::Waiting;
    }
    log("test driver: %s:%d: front-end state %d", _script.name.c_str(), command.line, command.number);
    frontEnd->changeState(frontEnd->currentState, command.number);
    return Step::Done;
}

// A player taps what they see whole: a node still fading in (a button takes no tap until it has), or
// under a popup or a card, waits until it is there to tap.
TestDriver::Step TestDriver::runTap(const DriverCommand& command) {
    const Node* node = nodeAtPath(command.tags);
    if (node == nullptr || node->getOpacity() != 255 || isCovered(node)) {
        return Step::Waiting;
    }
    const Size& size = node->getContentSize();
    tap(node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
    return Step::NextFrame;
}

// A popup under a view of the platform's takes no touch until the view is gone.
TestDriver::Step TestDriver::runPopup(const DriverCommand& command) {
    const KovraPopup* popup = shownView() == nullptr ? shownPopup(command.text) : nullptr;
    const std::optional<Vec2> point = popup != nullptr ? buttonPoint(*popup, *command.button) : std::nullopt;
    if (!point) {
        return Step::Waiting;
    }
    log("test driver: %s:%d: pressing %s on \"%s\"", _script.name.c_str(), command.line,
        *command.button == DriverButton::Ok ? "OK" : "NO", labelText(popup->titleLabel).c_str());
    tap(*point);
    return Step::NextFrame;
}

// A round has settled once its game-over panel shows and its world rank has been answered (or the
// lookup given up); a match once, besides, its result is booked and every player's round is over (so
// that every line holds its final score).
TestDriver::Step TestDriver::runSettle() {
    GameScene* round = runningRound();
    if (round == nullptr || !round->gameOver) {
        return Step::Waiting;
    }
    const Node* title = round->getChildByTag(kGameOverTitleTag);
    if (title == nullptr) {
        return Step::Waiting;
    }
    DriverResult result;
    result.scene = "round";
    result.score = round->score;
    if (const MatchStandingSource* match = runningMatch()) {
        MatchStanding standing = match->matchStanding();
        const bool anyStillPlaying = std::any_of(standing.lines.begin(), standing.lines.end(),
                                                 [](const MatchStandingLine& line) { return line.alive; });
        if (!standing.resultSettled || anyStillPlaying) {
            return Step::Waiting;
        }
        result.scene = "match";
        result.score = standing.localScore;
        result.match = std::move(standing);
    }
    result.rank = labelText(round->getChildByTag(kRankValueTag));
    if (result.scene == "round" && result.rank == GameCenterIos::kSearchingText) {
        return Step::Waiting;
    }
    result.title = labelText(title);
    writeResult(std::move(result));
    return Step::Done;
}

void TestDriver::answerPopups() {
    const KovraPopup* popup = shownView() == nullptr ? shownPopup("") : nullptr;
    if (popup == nullptr) {
        return;
    }
    const DriverButton other = *_answer == DriverButton::Ok ? DriverButton::No : DriverButton::Ok;
    std::optional<Vec2> point = buttonPoint(*popup, *_answer);
    if (!point) {
        point = buttonPoint(*popup, other);
    }
    if (point) {
        log("test driver: answering \"%s\"", labelText(popup->titleLabel).c_str());
        tap(*point);
    }
}

// As a player would: Escape, until the card lets itself be closed (an advertisement holds the screen for
// a moment).
void TestDriver::closeCards() {
    const OverlayView* card = shownCard();
    if (card == nullptr) {
        _closingCard = false;
        return;
    }
    if (!_closingCard) {
        log("test driver: closing \"%s\"", card->getTitle().c_str());
        _closingCard = true;
    }
    if (!_heldKey) {
        pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    }
}

void TestDriver::watchMatch() {
    const MatchStandingSource* match = runningMatch();
    if (match == nullptr || _matchRoundBegan) {
        return;
    }
    const MatchStanding standing = match->matchStanding();
    if (!_countdownBeganMs && standing.countdownStarted) {
        _countdownBeganMs = wallClockMs();
        log("test driver: the match countdown began");
    }
    if (standing.matchRunning) {
        _matchRoundBegan = true;
        log("test driver: the match round began");
    }
}

void TestDriver::tap(Vec2 point) {
    const int id = _nextTouchId++;
    injectTouch(TouchPhase::Began, id, point);
    _heldTouches.emplace_back(id, point);
}

void TestDriver::pressKey(EventKeyboard::KeyCode code) {
    injectKey(code, true);
    _heldKey = code;
}

void TestDriver::releaseHeld() {
    for (const auto& [id, point] : _heldTouches) {
        injectTouch(TouchPhase::Ended, id, point);
    }
    _heldTouches.clear();
    if (_heldKey) {
        injectKey(*_heldKey, false);
        _heldKey.reset();
    }
}

void TestDriver::writeResult(DriverResult result) {
    result.countdownBeganMs = _countdownBeganMs;
    result.saves = savesOfInterest();
    // Looked at again: the running game's save, for one, may have been made there since the start.
    if (const std::string refused = resultRefusal(_resultPath); !refused.empty()) {
        log("test driver: %s not written: the file there %s", _resultPath.c_str(), refused.c_str());
        _resultFailed = true;
        return;
    }
    const std::string text = formatDriverResult(result);
    if (!writeFileAtomically(_resultPath, text.data(), text.size())) {
        _resultFailed = true;
        return;
    }
    log("test driver: wrote %s (%s, score %d)", _resultPath.c_str(), result.scene.c_str(), result.score);
}

std::string TestDriver::waitingFor(const DriverCommand& command) const {
    switch (command.kind) {
    case Kind::Wait:
        return std::string("the ") + sceneName(command.scene) + " scene";
    case Kind::State:
        return "a front end ready for a change";
    case Kind::Tap:
        return "a shown node at that tag path, faded in, with no popup or card over it";
    case Kind::Popup:
        return command.text.empty() ? "a popup with that button" : "the popup \"" + command.text + "\"";
    case Kind::Settle:
        return "the round or match to settle";
    default:
        return "the command";
    }
}

int TestDriver::fail(const DriverCommand& command, const std::string& what) {
    DriverResult result;
    const std::optional<DriverScene> kind = runningKind();
    result.scene = kind ? sceneName(*kind) : "";
    result.error = _script.name + ":" + std::to_string(command.line) + ": gave up after " +
                   std::to_string(static_cast<int>(_timeoutSeconds)) + " s waiting for " + what;
    log("test driver: %s", result.error.c_str());
    writeResult(std::move(result));
    return 3;
}

} // namespace kovra
