// Screens the play-through does not reach, shown as the game shows them and checked with the layout
// check (ScreenFit.h) at every frame size: the award popups and the bonus round's closing popups.
#include "game/shell/AchievementManager.h"
#include "game/shell/AwardRules.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/game/playthrough/ScreenFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

class OffTheWalkTest : public FrontEndTest, public testing::WithParamInterface<FrameSize> {
protected:
    OffTheWalkTest() : FrontEndTest(GetParam()) {}

    void SetUp() override {
        FrontEndTest::SetUp();
        launch();
    }

    // Lets the screen settle and fails on each fault the layout check finds.
    void expectReadable(const std::string& screen) {
        game.advance(0.5f);
        for (const std::string& fault : screenFitFaults()) {
            ADD_FAILURE() << screen << ": " << fault;
        }
    }

    // The shown popup's title; "" when none is shown.
    std::string shownTitle() const {
        for (const KovraPopup* popup : popups()) {
            if (popup->isVisible()) {
                return popup->titleLabel->mainLabel->getString();
            }
        }
        return "";
    }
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

INSTANTIATE_TEST_SUITE_P(FrameSizes, OffTheWalkTest, testing::ValuesIn(kAllFrameSizes), FrameSizeTestName());

} // namespace
} // namespace kovra::test
