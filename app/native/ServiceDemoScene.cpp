// The game service's developer page.
#include "app/native/ServiceDemoScene.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayStyle.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/RandomHelper.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/shell/AchievementManager.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/GameServiceIds.h"

#include <iterator>
#include <new>

using namespace kovra;

namespace {

constexpr const char* kSheet = "s2.plist";
constexpr int kPistols = 0;
// Upper bound for the random score playRound posts.
constexpr int kHighestScore = 3000;
constexpr float kTitleShare = 0.92f;  // the title's middle, of the window's height
constexpr float kLineGapShare = 0.2f; // between lines, of a line's height
constexpr float kButtonWidthShare = 0.3f;
constexpr float kButtonHeightShare = 0.1f;
constexpr float kLastButtonShare = 0.11f; // the lowest button's middle, of the window's height
constexpr float kButtonPitchShare = 0.125f;
constexpr Color3B kRoundTint{252, 144, 3};

GameCenterIos& service() {
    return *GameCenterIos::shared();
}

} // namespace

Scene* ServiceDemoScene::createScene() {
    Scene* scene = Scene::create();
    ServiceDemoScene* page = create();
    // The page comes from create, which autoreleases it; a missing scene or page gives no scene at
    // all.
    if (scene == nullptr || page == nullptr) {
        return nullptr;
    }
    scene->addChild(page);
    return scene;
}

ServiceDemoScene* ServiceDemoScene::create() {
    // nothrow new gives nullptr instead of throwing; deleting a null page is harmless, and a page
    // whose init failed is freed here.
    auto* page = new (std::nothrow) ServiceDemoScene();
    if (page != nullptr && page->init()) {
        page->autorelease();
        return page;
    }
    delete page;
    return nullptr;
}

bool ServiceDemoScene::init() {
    if (!Layer::init()) {
        return false;
    }
    const Size window = Director::getInstance()->getWinSize();
    // The award popups' art.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    if (AppDelegate* app = AppDelegate::get()) {
        addChild(app->createTiledBgSprite(), -1);
    }
    // The lines' top when the title label cannot be made; otherwise it is replaced by a gap below
    // the title's bottom.
    _linesTop = window.height * kTitleShare;
    if (DoubleLabel* title = overlay::makeLabel("GAME SERVICE", overlay::kTitleHeight)) {
        title->setPosition(Vec2(window.width / 2, window.height * kTitleShare));
        addChild(title);
        _linesTop = title->getBoundingBox().getMinY() - window.height * overlay::kTitleHeight * kLineGapShare;
    }
    // Both lines start as a single space and wrap at 90% of the window width; update fills in the
    // real text.
    _player = overlay::makeLabel(" ", overlay::kTextHeight, window.width * 0.9f);
    _rank = overlay::makeLabel(" ", overlay::kTextHeight, window.width * 0.9f);
    for (DoubleLabel* label : {_player, _rank}) {
        if (label != nullptr) {
            addChild(label);
        }
    }
    // Lines are placed once here and again whenever update changes their text.
    layOutLines();
    addButtons();
    auto* listener = EventListenerTouchOneByOne::create();
    // Swallowing keeps a touch that hits a button from reaching listeners beneath the page.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        return touchBegan(touch->getLocation());
    };
    listener->onTouchEnded = [this](Touch* touch, Event*) {
        touchEnded(touch->getLocation());
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    scheduleUpdate();
    return true;
}

void ServiceDemoScene::addButtons() {
    const Size window = Director::getInstance()->getWinSize();
    const Size size(window.width * kButtonWidthShare, window.height * kButtonHeightShare);
    const std::pair<const char*, std::function<void()>> buttons[] = {
        {"DASHBOARD",
         [] {
             service().showDashboard();
         }},
        {"ACHIEVEMENTS",
         [] {
             // Falls back to the dashboard when the achievements view cannot be shown.
             service().showAchievements() || service().showDashboard();
         }},
        {"LEADERBOARDS",
         [] {
             service().showScores() || service().showDashboard();
         }},
        {"PLAY A ROUND",
         [this] {
             playRound();
         }},
    };
    const auto above = static_cast<float>(std::size(buttons) - 1);
    float y = window.height * (kLastButtonShare + kButtonPitchShare * above);
    for (const auto& [text, action] : buttons) {
        // The round button is found by its text to get kRoundTint instead of the panel tint.
        const bool round = std::string(text) == "PLAY A ROUND";
        OverlayButton* button =
            OverlayButton::create(text, size, round ? kRoundTint : overlay::kPanelTint, action);
        // A button that cannot be made is skipped without moving y, so the next button takes its
        // place.
        if (button == nullptr) {
            continue;
        }
        button->setPosition(Vec2(window.width / 2, y));
        addChild(button);
        _buttons.pushBack(button);
        y -= window.height * kButtonPitchShare;
    }
}

// A Pistols round as the game-over screen ends it: the score posted, the achievements checked, the
// rank data cleared and looked up.
void ServiceDemoScene::playRound() {
    AppDelegate* app = AppDelegate::get();
    if (app == nullptr) {
        return;
    }
    // The score is random, up to kHighestScore, and the round counts toward roundsSinceMenu as a
    // played one would.
    _lastScore = RandomHelper::random_int(0, kHighestScore);
    ++app->roundsSinceMenu;
    const std::string board(kLeaderboardIds[kPistols]);
    service().postScore(board, _lastScore);
    AchievementManager::getInstance()->checkAchievementsForGameover(kPistols, _lastScore, this);
    // Old rank data is cleared before the lookup, so update shows only rank data for this board
    // that comes after it; until then the lookup's own answer is shown.
    service().clearCurrentRankData();
    _rankShown = service().getRankForLeaderboardName(board);
}

std::string ServiceDemoScene::getPlayerText() const {
    AppDelegate* app = AppDelegate::get();
    // No delegate and no client both read as no game service.
    const GameServiceClient* client = app != nullptr ? app->platform.gameService.get() : nullptr;
    if (client == nullptr) {
        return "No game service";
    }
    if (const std::optional<GameServicePlayer> player = client->player()) {
        return "Signed in as " + player->alias + " (" + player->playerCode + ")";
    }
    // The client's last error is appended when there is one, e.g. "Not signed in: " followed by
    // it.
    return client->lastError().empty() ? "Not signed in" : "Not signed in: " + client->lastError();
}

std::string ServiceDemoScene::getRankText() const {
    // A negative last score means no round has been played on this page.
    return _lastScore < 0
               ? "No round played yet"
               : "Scored " + std::to_string(_lastScore) + " with Pistols. World rank: " + _rankShown;
}

// The rank line follows the rank data as the game-over screen's does: an answer for this board or an
// error shows; anything else leaves the line as it is.
void ServiceDemoScene::update(float) {
    if (std::optional<std::string> line =
            GameCenterIos::rankLineText(service().getCurrentRankData(), kLeaderboardIds[kPistols])) {
        _rankShown = std::move(*line);
    }
    bool changed = false;
    // Text is set only when it differs from what the main label shows, so the labels are not reset
    // on every frame.
    for (auto [label, shown] : {std::pair{_player, getPlayerText()}, std::pair{_rank, getRankText()}}) {
        if (label != nullptr && label->mainLabel->getString() != shown) {
            label->setString(shown);
            changed = true;
        }
    }
    // Relaid only after a change, since new text can change a wrapped line's height.
    if (changed) {
        layOutLines();
    }
}

// The lines one under another below the title, as tall as their wrapped text.
void ServiceDemoScene::layOutLines() {
    const Size window = Director::getInstance()->getWinSize();
    const float gap = window.height * overlay::kTextHeight * kLineGapShare;
    float top = _linesTop;
    for (DoubleLabel* label : {_player, _rank}) {
        if (label == nullptr) {
            continue;
        }
        const float height = label->getBoundingBox().size.height;
        // Each label is centred half its height below the running top, which then drops by its
        // height plus the gap.
        label->setPosition(Vec2(window.width / 2, top - height / 2));
        top -= height + gap;
    }
}

OverlayButton* ServiceDemoScene::findButton(const std::string& text) const {
    for (OverlayButton* button : _buttons) {
        if (button->getText() == text) {
            return button;
        }
    }
    return nullptr;
}

bool ServiceDemoScene::touchBegan(Vec2 point) {
    _pressed = nullptr;
    for (OverlayButton* button : _buttons) {
        if (button->contains(point)) {
            _pressed = button;
            button->setPressed(true);
            // Returning true claims the touch for this listener; a touch that misses every button
            // returns false.
            return true;
        }
    }
    return false;
}

void ServiceDemoScene::touchEnded(Vec2 point) {
    // Takes and clears the pressed button in one step, so a second end cannot activate it again.
    OverlayButton* pressed = std::exchange(_pressed, nullptr);
    if (pressed == nullptr) {
        return;
    }
    pressed->setPressed(false);
    // Activates only when the touch is released inside the button it began on; sliding off
    // cancels.
    if (pressed->contains(point)) {
        pressed->activate();
    }
}
