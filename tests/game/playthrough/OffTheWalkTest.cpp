// Screens the play-through does not reach, shown as the game shows them and checked with the layout
// check (ScreenFit.h) at every frame size: the award popups, the bonus round's closing popups, the
// weapon vote, the match lobby (of four, three of long names) and result with players of long names,
// with the video it offers, watched to its end, and the coins it brings, the leaderboard and the
// achievements, the coin counter growing a digit on a store page, every grid of the store with its
// prices, the store's home with every badge lit, the round's pause menu and game-over panel with the
// video's offer, the badge for new clothes and the notice of an achievement, the house video watched
// to its end and the coins it brings, and the engine's demo pages.
#include "app/native/DemoApplication.h"
#include "app/native/DemoScene.h"
#include "app/native/HouseAdService.h"
#include "app/native/WidgetsDemoScene.h"
#include "app/native/overlay/AchievementsView.h"
#include "app/native/overlay/HouseVideo.h"
#include "app/native/overlay/LeaderboardView.h"
#include "app/native/overlay/OverlayGameServiceViews.h"
#include "app/native/overlay/ScreenContents.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "app/native/overlay/UrlConfirmView.h"
#include "engine/platform/UserDefault.h"
#include "engine/widgets/Widget.h"
#include "game/frontend/CustomiseIAPLayer.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/EnemyRules.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/MultiScene.h"
#include "game/shell/AchievementManager.h"
#include "game/shell/AwardRules.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/GameServiceIds.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"
#include "tests/app/native/NoticeLineWatch.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/game/playthrough/ScreenFit.h"
#include "tests/game/rounds/PlayRound.h"
#include "tests/support/FakeGameService.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/LayerPopups.h"
#include "tests/support/MatchFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// Lets the screen settle and fails on each fault the layout check finds.
void expectScreenReadable(GameHarness& game, const std::string& screen) {
    game.advance(0.5f);
    for (const std::string& fault : screenFitFaults()) {
        ADD_FAILURE() << screen << ": " << fault;
    }
}

// The length of the house's video clip.
constexpr float kHouseClip = 0.5f;

// The offer tapped, its house video checked at its end over the screen named, and closed for its
// reward.
void watchHouseVideo(GameHarness& game, const Node* offer, const std::string& screen) {
    ASSERT_TRUE(offer != nullptr && offer->isVisible());
    game.tap(onScreen(offer));
    game.step();
    ASSERT_NE(dynamic_cast<HouseVideo*>(shownOverlayView()), nullptr);
    game.advance(kHouseClip);
    expectScreenReadable(game, "the house video watched to its end over " + screen);
    tapOverlayButton(game, HouseVideo::kCloseEarned);
    ASSERT_EQ(shownOverlayView(), nullptr);
}

class OffTheWalkTest : public FrontEndTest, public testing::WithParamInterface<FrameSize> {
protected:
    OffTheWalkTest() : FrontEndTest(GetParam()) {}

    // The house's advertisements, so that a match's result can offer its video.
    void SetUp() override {
        FrontEndTest::SetUp();
        matching = installFake<MatchingGameService>(game.app().platform.gameService);
        gameService = matching;
        installFake<RecordingMatchmakerViews>(game.app().platform.matchmakerViews);
        game.app().platform.ads = std::make_unique<HouseAdService>(std::set<int>{0, 1, 2}, kHouseClip);
        launch();
    }

    void expectReadable(const std::string& screen) { expectScreenReadable(game, screen); }

    // The shown popup's title; "" when none is shown.
    std::string shownTitle() const {
        for (const KovraPopup* popup : popups()) {
            if (popup->isVisible()) {
                return popup->titleLabel->mainLabel->getString();
            }
        }
        return "";
    }

    // A match hosted from the menu, found with the others, every figure in: its lobby counting down;
    // null (a failure added) where it is not.
    MultiScene* hostLobby(const std::vector<MatchMember>& others) {
        GameCenterIos::shared()->hostMatch();
        auto* match = game.stepUntil([this] { return !matching->fake.searches.empty(); }, 2.0f)
                          ? dynamic_cast<MultiScene*>(AppDelegate::findPlayLayer())
                          : nullptr;
        if (match == nullptr) {
            ADD_FAILURE() << "no match scene searching";
            return nullptr;
        }
        matching->fake.find(FakeMatchService::match(kMatch, others));
        game.step();
        for (const MatchMember& other : others) {
            matching->fake.deliver(kMatch, other.handle, avatarOf(other.alias));
            game.step();
        }
        EXPECT_TRUE(match->countdownStarted);
        return match->countdownStarted ? match : nullptr;
    }

    MatchingGameService* matching = nullptr;
};

// ---- Popups ----

// Every award item's popup, and a thief's drop, which grants its item the same way.
TEST_P(OffTheWalkTest, AwardPopupsRead) {
    struct Award {
        std::string title;
        std::string message;
        Color3B colour;
        std::string icon;
        std::string caption;
        ItemCategory category;
        std::uint32_t ownedBit;
    };
    std::vector<Award> awards;
    for (const AwardRow& row : kAwardRows) {
        const bool bought = row.reason == AwardReason::BoughtMode;
        awards.push_back({std::string(bought ? kBonusItemTitle : kAchievementItemTitle),
                          std::string(row.message), bought ? kBonusItemColour : kAchievementItemColour,
                          std::string(row.iconPath), std::string(row.label), row.category, row.ownedBit});
    }
    ASSERT_FALSE(app().thiefItems.empty());
    const StoreItemData& dropped = app().thiefItems.front();
    awards.push_back({std::string(kThiefItemTitle), std::string(kThiefItemMessage), kThiefItemColour,
                      dropped.iconPath, dropped.label, static_cast<ItemCategory>(dropped.category),
                      dropped.ownedBit});
    for (const Award& award : awards) {
        SCOPED_TRACE(award.caption);
        ASSERT_TRUE(AchievementManager::getInstance()->awardItem(
            award.title.c_str(), award.message.c_str(), award.colour, award.icon.c_str(),
            award.caption.c_str(), static_cast<int>(award.category), static_cast<int>(award.ownedBit),
            frontEnd()));
        ASSERT_EQ(shownTitle(), award.title);
        expectReadable(award.title + " " + award.caption);
        pressPopup();
    }
}

// A double-coins round closed: when the next one comes, then whether to be reminded of it.
TEST_P(OffTheWalkTest, TheBonusRoundsClosingPopupsRead) {
    app().showPostBonusRoundPopup(frontEnd());
    for (const auto& [title, answer] : {std::pair{"BONUS ROUND OVER!", true}, {"SET ALERT?", false}}) {
        ASSERT_EQ(shownTitle(), title);
        expectReadable(title);
        pressPopup(answer);
    }
    EXPECT_EQ(shownTitle(), "");
}

// The weapon vote asked on the weapon page, and the thanks for it.
TEST_P(OffTheWalkTest, TheWeaponVoteReads) {
    constexpr int kVoteTile = 6;
    changeTo(kStateWeaponSelectSingle);
    tapItem(kVoteTile);
    game.step();
    for (const char* title : {"CAST YOUR VOTE!", "THANKS FOR VOTING!"}) {
        ASSERT_EQ(shownTitle(), title);
        expectReadable(title);
        pressPopup();
    }
    EXPECT_EQ(shownTitle(), "");
}

// ---- The match ----

// The longest names the service takes: of 24 characters with a space, without one, of wide letters
// only, and one of letters of two bytes that our font does not draw; of 23 wide ones.
const MatchMember kMaximilian{"pmmmmmmmmmmmm", "Maximilian Throckmorton1"};
const MatchMember kBartholomew{"pbbbbbbbbbbbb", "Bartholomew_Quackenbush2"};
const MatchMember kZoe{"pzzzzzzzzzzzz", "Zo\xc3\xab_\xc3\x85ngstr\xc3\xb6m_\xc3\x98yelund_\xc5\x81uk"};
const MatchMember kWide{"pwwwwwwwwwwww", "WWWWWWWWWWWWWWWWWWWWWWWW"};
const GameServicePlayer kLocalPlayer{"MMMMMMMMMMMMMMMMMMMMMMM", "ABCD2345"};
const GameServicePlayer kWideLocalPlayer{"WWWWWWWWWWWWWWWWWWWWWWWW", "ABCD2345"};

// From the versus page to the settled result: the lobby with every figure, then the placings once
// every round has ended, the player's own line (of the widest alias) first with its coins earned, and
// second of four with its place before it; then the video the result offers, watched to its end, and
// the result as its coins come.
TEST_P(OffTheWalkTest, TheMatchReadsWithLongNames) {
    gameService->signIn(kWideLocalPlayer);
    game.step();
    for (const auto& [others, finalScores] :
         {std::pair{std::vector<MatchMember>{kWide}, std::vector<int>{120}},
          {std::vector<MatchMember>{kMaximilian, kZoe, kBartholomew}, std::vector<int>{180, 120, 120}}}) {
        const std::string players = std::to_string(others.size() + 1) + " players";
        SCOPED_TRACE(players);
        game.app().roundsSinceVideoOffer = kVideoOfferRounds;
        game.app().scoreSinceVideoOffer = kVideoOfferScore;
        MultiScene* match = hostLobby(others);
        ASSERT_NE(match, nullptr);
        expectReadable("the lobby of " + players);
        ASSERT_TRUE(game.stepUntil([match] { return match->matchRunning; }, 11.0f));
        match->addToScore(150);
        for (std::size_t i = 0; i < others.size(); ++i) {
            matching->fake.deliver(kMatch, others[i].handle, encodeMatchScore(finalScores[i], false));
            game.step();
        }
        BasicEnemy* enemy = match->enemies.front();
        enemy->moveTime = 0.1f;
        enemy->sendOut();
        ASSERT_TRUE(game.stepUntil([match] { return match->gameOver; }, 3.0f));
        game.advance(kGameOverPanelSeconds);
        ASSERT_TRUE(match->resultSettled);
        for (int popup = 0; popup < 3 && pressShownPopup(match); ++popup) {
            game.advance(0.5f);
        }
        expectReadable("the result of " + players);
        ASSERT_NO_FATAL_FAILURE(
            watchHouseVideo(game, match->getChildByTag(kEarnCoinsTag), "the result of " + players));
        expectReadable("the result of " + players + " as the video's coins come");
        game.tap(onScreen(match->backButton));
        ASSERT_TRUE(game.stepUntil([this] { return frontEnd() != nullptr && page() != nullptr; }, 5.0f));
        game.advance(kPageChange);
        matching->fake.searches.clear();
    }
}

// The lobby of four: the player, of a short name, and three of 23 or 24 of the widest letter.
TEST_P(OffTheWalkTest, TheLobbyOfFourReadsWithThreeLongNames) {
    gameService->signIn({"Ann", "ABCD2345"});
    game.step();
    const std::vector<MatchMember> others{
        kWide, {"pmmmmmmmmmmmm", "MMMMMMMMMMMMMMMMMMMMMMM"}, {"pnnnnnnnnnnnn", "MMMMMMMMMMMMMMMMMMMMMMMM"}};
    ASSERT_NE(hostLobby(others), nullptr);
    expectReadable("the lobby of four with three long names");
}

// ---- The leaderboard ----

using BoardRows = std::function<std::vector<BoardRow>(const std::string& board)>;

// The board's rows, numbered from 1 with falling scores, the player's own among them.
std::vector<BoardRow> boardRows(const std::vector<std::string>& aliases, const std::string& own) {
    std::vector<BoardRow> rows;
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        rows.push_back({static_cast<std::uint32_t>(i) + 1, aliases[i],
                        987654 - 1000 * static_cast<std::int64_t>(i), aliases[i] == own});
    }
    return rows;
}

// The boards asked for answered, each with its rows and the player's rank (rank, score and players) on
// it; the leaderboard view loaded, or null (a failure added).
LeaderboardView* answerBoards(MatchingGameService& service, GameHarness& game, const BoardRows& rows,
                              const RankAnswer& rank) {
    service.boards.answerAll(rows);
    service.ranks.answerAll([&rank](const std::string& board) {
        RankAnswer answer = rank;
        answer.boardId = board;
        return answer;
    });
    game.step();
    auto* view = dynamic_cast<LeaderboardView*>(shownOverlayView());
    EXPECT_TRUE(view != nullptr && view->isLoaded());
    return view != nullptr && view->isLoaded() ? view : nullptr;
}

// A full board of players with the longest aliases the service takes, of wide letters and narrow
// ones, the player's own row among them.
TEST_P(OffTheWalkTest, TheLeaderboardReadsWithLongNames) {
    game.app().platform.gameServiceViews = std::make_unique<OverlayGameServiceViews>(*matching);
    gameService->signIn(kLocalPlayer);
    game.step();
    const std::vector<std::string> aliases{"WWWWWWWWWWWWWWWWWWWWWWWW", "Wilhelmina_Featherstone3",
                                           "Maximilian Throckmorton1", kLocalPlayer.alias,
                                           "Bartholomew_Quackenbush2", "illilillilillilillilill",
                                           "WMWMWMWMWMWMWMWMWMWMWMW",  "Ann",
                                           "Quintessential Wombat 77", "MWMWMWMWMWMWMWMWMWMWMWMW"};
    ASSERT_TRUE(GameCenterIos::shared()->showScores());
    ASSERT_NE(answerBoards(*matching, game,
                           [&aliases](const std::string&) { return boardRows(aliases, kLocalPlayer.alias); },
                           {"", 4, 984654, 12}),
              nullptr);
    expectReadable("the leaderboard of long names");
}

// Every board in turn, its rows of aliases of every length the service takes, of ordinary letters and
// of narrow ones (a row a little too wide for its column shrinks, one wider still is shortened), under
// the player's rank of the largest figures a board may hold.
TEST_P(OffTheWalkTest, TheLeaderboardReadsWithRowsOfEveryLength) {
    game.app().platform.gameServiceViews = std::make_unique<OverlayGameServiceViews>(*matching);
    gameService->signIn(kLocalPlayer);
    game.step();
    std::vector<std::string> aliases;
    for (const std::string whole : {"Wilhelmina Featherstone3", "illilillilillilillilill1"}) {
        for (std::size_t length = 1; length <= whole.size(); ++length) {
            aliases.push_back(whole.substr(0, length));
        }
    }
    const auto rowsOf = [&aliases](const std::string& board) {
        const auto id = std::find(kLeaderboardIds.begin(), kLeaderboardIds.end(), board);
        const auto first = static_cast<std::size_t>(id - kLeaderboardIds.begin()) * LeaderboardView::kTopRows;
        const auto end = std::min(first + LeaderboardView::kTopRows, aliases.size());
        return boardRows(
            std::vector<std::string>(aliases.begin() + std::min(first, end), aliases.begin() + end), "");
    };
    const RankAnswer largest{"", std::numeric_limits<std::int32_t>::max(), 987654321,
                             std::numeric_limits<std::uint32_t>::max()};
    ASSERT_TRUE(GameCenterIos::shared()->showScores());
    for (std::size_t board = 0; board < kLeaderboardIds.size(); ++board) {
        SCOPED_TRACE(kLeaderboardIds[board]);
        ASSERT_NE(answerBoards(*matching, game, rowsOf, largest), nullptr);
        expectReadable("the leaderboard of every length, board " + std::to_string(board + 1));
        tapOverlayButton(game, ">");
    }
}

// The game service's list of achievements, each of its pages, some achievements completed.
TEST_P(OffTheWalkTest, TheAchievementsRead) {
    game.app().platform.gameServiceViews = std::make_unique<OverlayGameServiceViews>(*matching);
    gameService->signIn(kLocalPlayer);
    game.step();
    ASSERT_TRUE(GameCenterIos::shared()->showAchievements());
    matching->achievementLists.answerAll([](const std::string&) {
        std::vector<AchievementProgress> progress;
        for (std::size_t i = 0; i < kAchievements.size(); ++i) {
            progress.push_back({std::string(kAchievements[i].id), i % 3 == 0 ? 100.0 : 50.0});
        }
        return progress;
    });
    game.step();
    auto* view = dynamic_cast<AchievementsView*>(shownOverlayView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isLoaded());
    for (int page = 0; page < view->getPageCount(); ++page) {
        ASSERT_EQ(view->getPage(), page);
        expectReadable("the achievements, page " + std::to_string(page + 1));
        tapOverlayButton(game, "NEXT");
    }
}

// ---- The coin counter ----

// Each free-coin offer claimed on the GET COINS page from a balance just under a digit more, the counter
// set to the right of the window's corner or left of it.
TEST_P(OffTheWalkTest, TheCoinCounterReadsAfterItGrowsADigit) {
    for (const auto& [before, offer] :
         {std::pair{95, CustomiseIAPLayer::kSocialPageItem}, {995, CustomiseIAPLayer::kFeedItem}}) {
        SCOPED_TRACE(before);
        app().addToCoins(before - app().coins, false);
        changeTo(kStateGetCoins);
        ASSERT_NE(pageAs<CustomiseIAPLayer>(), nullptr);
        expectReadable("GET COINS with " + std::to_string(before) + " coins");
        tapItem(offer);
        pressAction();
        game.step();
        pressPopup();
        game.step();
        ASSERT_NE(dynamic_cast<UrlConfirmView*>(shownOverlayView()), nullptr) << "the link's question";
        tapOverlayButton(game, "CANCEL");
        game.advance(CustomiseIAPLayer::kThanksDelay + 0.1f);
        pressPopup();
        ASSERT_EQ(app().coins, before + CustomiseIAPLayer::kOfferCoins);
        expectReadable("GET COINS once the coins reached " + std::to_string(app().coins));
        changeTo(kStateTitle);
    }
}

// ---- The store's grids ----

// Every grid of a clean save with its prices: the weapons, then each page of clothes.
TEST_P(OffTheWalkTest, TheStoreGridsReadWithTheirPrices) {
    for (const auto& [state, name] : {std::pair{kStateWeaponSelectSingle, "the weapons"},
                                      {kStateCustomiseHats, "the hats"},
                                      {kStateCustomiseHair, "the hair"},
                                      {kStateCustomiseTorso, "the tops"},
                                      {kStateCustomiseShoes, "the shoes"},
                                      {kStateCustomiseGlasses, "the glasses"},
                                      {kStateCustomiseFace, "the faces"}}) {
        changeTo(state);
        ASSERT_NE(storePage(), nullptr) << name;
        expectReadable(std::string(name) + " with their prices");
    }
}

// The store's home with the badge for new items lit on every button that may carry one: each reads as
// its own button's.
TEST_P(OffTheWalkTest, TheStoresHomeReadsWithEveryBadge) {
    for (int& mask : app().newItemMasks) {
        mask = 1;
    }
    changeTo(kStateCustomiseHome);
    ASSERT_NE(page(), nullptr);
    for (Node* child : page()->getChildren()) {
        if (auto* button = dynamic_cast<ShootButton*>(child);
            button != nullptr && button->newLabel != nullptr) {
            button->newLabel->stopAllActions();
            button->newLabel->setVisible(true);
        }
    }
    expectReadable("the store's home with every badge");
}

// ---- Notices ----

// No notice shown stands over a figure of a round in play.
void expectNoticesClearOfPlay() {
    const ScreenContents shown = ScreenContents::ofScreen(false);
    for (const Rect& plate : shownNoticePlates()) {
        for (const ScreenContents::Picture& figure : shown.pictures()) {
            EXPECT_FALSE(figure.kind == ScreenContents::PictureKind::InPlay &&
                         plate.intersectsRect(figure.box))
                << "a notice over " << figure.name;
        }
    }
}

// Fails on each fault the layout check finds in the frame drawn last, without letting it settle.
void expectReadableNow(const std::string& screen) {
    for (const std::string& fault : screenFitFaults()) {
        ADD_FAILURE() << screen << ": " << fault;
    }
}

// Achievements earned offline, sent again at sign-in on the title and answered together: their notices
// show in the order they came, as many at once as find room, the rest following as places free; each
// shows once for its full seconds, none over the logo, and the title reads whenever another shows.
TEST_P(OffTheWalkTest, NoticesEarnedTogetherEachShowOnceOnTheTitle) {
    game.app().platform.gameServiceViews = std::make_unique<OverlayGameServiceViews>(*matching);
    const Rect logo = worldBox(frontEnd()->logo);
    for (const std::size_t earned : {std::size_t{5}, std::size_t{10}}) {
        const std::string screen = "the title with " + std::to_string(earned) + " notices";
        SCOPED_TRACE(screen);
        for (std::size_t i = 0; i < earned; ++i) {
            GameCenterIos::shared()->postAchievement(kAchievements[i].id, 100.0);
        }
        signIn();
        ASSERT_TRUE(
            game.stepUntil([this, earned] { return matching->achievements.waiting() == earned; }, 1.0f));
        matching->acknowledgeAchievements(true);
        game.step();
        const std::vector<std::string> line = SystemOverlayHost::shared()->getToastTexts();
        NoticeLineWatch watch;
        EXPECT_TRUE(watch.watchOut(game, earned * SystemOverlayHost::kToastSeconds, [&](bool another) {
            for (const Rect& plate : shownNoticePlates()) {
                EXPECT_FALSE(plate.intersectsRect(logo)) << "a notice over the logo";
            }
            if (another) {
                expectReadableNow(screen);
            }
        })) << "a notice held";
        EXPECT_EQ(line.size(), earned);
        watch.expectEachShownOnce(line);
        EXPECT_GE(watch.mostShownAtOnce(), 4u) << "as many at once as find room";
        gameService->signOut();
        game.step();
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, OffTheWalkTest, testing::ValuesIn(kLayoutFrameSizes),
                         FrameSizeTestName());

// ---- The round's menus ----

class OffTheWalkRoundTest : public PlayRoundTest, public testing::WithParamInterface<FrameSize> {
protected:
    OffTheWalkRoundTest() : PlayRoundTest(GetParam()) {}

    void SetUp() override { ads = installFake<FakeAdService>(game.app().platform.ads); }

    // Launched by a player of a few rounds, so that no round popup comes at game over.
    void startAfterRounds() {
        if (!launched) {
            game.launch();
            launched = true;
        }
        SaveFile(*UserDefault::getInstance()).setInteger(kSingleRoundsKey, 4);
        startQuiet();
    }

    void expectReadable(const std::string& screen) { expectScreenReadable(game, screen); }

    FakeAdService* ads = nullptr;
};

// The pause menu's buttons, and the game-over panel that offers a video for free coins.
TEST_P(OffTheWalkRoundTest, ThePauseMenuAndTheVideoOfferRead) {
    startAfterRounds();
    game.tap(round->pauseButton->getPosition());
    ASSERT_TRUE(round->paused);
    expectReadable("the pause menu");
    ads->setReady(AdSlot::Video2, true);
    startAfterRounds();
    game.app().roundsSinceVideoOffer = kVideoOfferRounds;
    game.app().scoreSinceVideoOffer = kVideoOfferScore;
    sendOut({0}, 0.1f);
    ASSERT_TRUE(game.stepUntil([this] { return round->gameOver; }, 3.0f));
    game.advance(kGameOverPanelSeconds);
    ASSERT_NE(round->getChildByTag(kEarnCoinsTag), nullptr);
    ASSERT_TRUE(round->getChildByTag(kEarnCoinsTag)->isVisible());
    expectReadable("game over with the video's offer");
}

// The game-over panel with the notice of the achievement the round earned, which the service answers as
// the panel fades in, after the award's popup: read once the popup is pressed and the panel is whole.
// Where the panel leaves the notice no room it waits; the next round, played on from the panel, leaves
// it none while in play and it never stands over that round's figures; it shows once, for its full
// seconds, as that round ends.
TEST_P(OffTheWalkRoundTest, TheAchievementsNoticeAtGameOverReads) {
    auto* service = installFake<FakeGameService>(game.app().platform.gameService);
    game.app().platform.gameServiceViews = std::make_unique<OverlayGameServiceViews>(*service);
    SystemOverlayHost* host = SystemOverlayHost::shared();
    startAfterRounds();
    service->signIn();
    game.app().roundsSinceMenu = kPlayTwiceRounds; // this round earns the achievement of the second
    game.step();
    sendOut({0}, 0.1f);
    ASSERT_TRUE(game.stepUntil([this] { return round->gameOver; }, 3.0f));
    const float overAt = game.elapsed();
    ASSERT_TRUE(game.stepUntil([service] { return service->achievements.waiting() > 0; }, 5.0f));
    service->acknowledgeAchievements(true);
    game.step();
    ASSERT_FALSE(host->getToastTexts().empty());
    for (KovraPopup* popup : popupsOn(round)) {
        if (popup->isVisible()) {
            game.tap(popup->convertToWorldSpace(popup->okButton->getPosition()));
        }
    }
    game.advance(std::max(kFrameStep, kGameOverPanelSeconds - (game.elapsed() - overAt)));
    expectReadable("game over with the achievement's notice");
    if (!host->getShownToastTexts().empty()) {
        return;
    }
    game.advance(SystemOverlayHost::kToastSeconds);
    const std::vector<std::string> line = host->getToastTexts();
    ASSERT_FALSE(line.empty()) << "a notice that waits is not lost";
    const GameScene* over = round;
    game.tap(onScreen(round->playButton));
    ASSERT_TRUE(game.stepUntil(
        [over] { return GameScene::running() != nullptr && GameScene::running() != over; }, 1.0f));
    quieten();
    constexpr float kMoveTime = 0.1f;
    sendOut({0}, kMoveTime);
    NoticeLineWatch watch;
    const float firedAfter = kMoveTime + enemy(0)->fireDelay;
    EXPECT_TRUE(watch.watchOut(game, firedAfter + SystemOverlayHost::kToastSeconds + 0.5f, [](bool) {
        expectNoticesClearOfPlay();
    })) << "a notice held";
    watch.expectEachShownOnce(line);
}

// Notices that come as a round starts (achievements sent again at sign-in, answered together) keep
// clear of the round's figures at every frame while its six enemies step out, aim and fire: its panels
// leave them no room, so they wait, and each shows once, for its full seconds, as the round ends; the
// screen reads whenever another shows.
TEST_P(OffTheWalkRoundTest, NoticesKeepOffARoundInPlay) {
    auto* service = installFake<FakeGameService>(game.app().platform.gameService);
    game.app().platform.gameServiceViews = std::make_unique<OverlayGameServiceViews>(*service);
    startAfterRounds();
    constexpr std::size_t kEarned = 5;
    for (std::size_t i = 0; i < kEarned; ++i) {
        GameCenterIos::shared()->postAchievement(kAchievements[i].id, 100.0);
    }
    service->signIn();
    ASSERT_TRUE(game.stepUntil([service] { return service->achievements.waiting() == kEarned; }, 1.0f));
    service->acknowledgeAchievements(true);
    sendOut({0, 1, 2, 3, 4, 5}, kInitialMoveTime);
    const float firedAfter = kInitialMoveTime + enemy(0)->fireDelay;
    game.step();
    const std::vector<std::string> line = SystemOverlayHost::shared()->getToastTexts();
    ASSERT_EQ(line.size(), kEarned);
    NoticeLineWatch watch;
    EXPECT_TRUE(watch.watchOut(game, firedAfter + kEarned * SystemOverlayHost::kToastSeconds,
                               [](bool another) {
                                   expectNoticesClearOfPlay();
                                   if (another) {
                                       expectReadableNow("the round with notices");
                                   }
                               }))
        << "a notice held";
    watch.expectEachShownOnce(line);
}

// The game-over panel with the badge for new clothes on its store button, the house video run to its
// end, and the panel once the video's coins have come.
TEST_P(OffTheWalkRoundTest, TheBadgeTheVideoAndItsCoinsRead) {
    game.app().platform.ads = std::make_unique<HouseAdService>(std::set<int>{0, 1, 2}, kHouseClip);
    startAfterRounds();
    game.app().roundsSinceVideoOffer = kVideoOfferRounds;
    game.app().scoreSinceVideoOffer = kVideoOfferScore;
    game.app().newItemMasks[0] = 1;
    sendOut({0}, 0.1f);
    ASSERT_TRUE(game.stepUntil([this] { return round->gameOver; }, 3.0f));
    game.advance(kGameOverPanelSeconds);
    // Read in the half of its blink that shows it.
    Sprite* badge = round->customiseButton->newLabel;
    ASSERT_NE(badge, nullptr);
    badge->stopAllActions();
    badge->setVisible(true);
    expectReadable("game over with the badge for new clothes");
    ASSERT_NO_FATAL_FAILURE(watchHouseVideo(game, round->getChildByTag(kEarnCoinsTag), "game over"));
    expectReadable("game over as the video's coins come");
}

// ---- The engine's demo pages ----

class DemoPagesReadTest : public GameTest, public testing::WithParamInterface<FrameSize> {
protected:
    DemoPagesReadTest() : GameTest(GetParam()) {}

    void TearDown() override { ui::Widget::enableDpadNavigation(false); }
};

// Each page as the host's demo options show it, the engine's with its statistics.
TEST_P(DemoPagesReadTest, TheDemoPagesRead) {
    for (const auto& [name, make] : {std::pair{"the widget page", &createWidgetsDemoScene},
                                     {"the engine's demo page", &createDemoScene}}) {
        fitDemoPageToView(*Director::getInstance()->getOpenGLView());
        game.runScene(make());
        expectScreenReadable(game, name);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, DemoPagesReadTest, testing::ValuesIn(kLayoutFrameSizes),
                         FrameSizeTestName());

INSTANTIATE_TEST_SUITE_P(FrameSizes, OffTheWalkRoundTest, testing::ValuesIn(kLayoutFrameSizes),
                         FrameSizeTestName());

} // namespace
} // namespace kovra::test
