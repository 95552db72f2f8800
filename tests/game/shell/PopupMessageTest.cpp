// The popups' messages and item names read on the panel's near-white body at every frame size: each
// popup kind the game shows, built as its screen builds it, drawn and its text's pixels measured
// against the body around them.
#include "engine/scene/Scene.h"
#include "game/rounds/GameOverRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/AwardRules.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/PopupRules.h"
#include "game/shell/SceneTags.h"
#include "game/shell/TextContrast.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TextProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

constexpr Color3B kStoreTint{104, 242, 255};
constexpr Color3B kBonusTint{255, 227, 64};

enum class Layout {
    Plain,     // the message alone, centred
    WithIcon,  // an icon with the item's name under it and the message under that
    Purchase,  // the store's item popup: the icon and the item's name
    LargeIcon, // a large icon over the message
};

struct PopupKind {
    const char* title;
    Color3B tint;
    Layout layout;
    KovraPopup::ButtonConfig config;
    const char* message;
    const char* icon = "";
    const char* caption = "";
};

const std::vector<PopupKind> kKinds{
    {"FREE COIN OFFER!", kStoreTint, Layout::Plain, KovraPopup::OkNo,
     "'Like' our Facebook\npage and earn\n25 coins!"},
    {"YOU GOT COINS!", kStoreTint, Layout::Plain, KovraPopup::Ok,
     "Earned 25 coins!\nThank you for\nLiking our page!"},
    {"ERROR PURCHASING", kStoreTint, Layout::Plain, KovraPopup::OkNo, "Not enough coins.\nGet more?"},
    {"BUY ITEM?", kStoreTint, Layout::Purchase, KovraPopup::OkNo, "Purchasing...", "hats/ICONHATtopHat.png",
     "TOP HAT"},
    {"DOUBLE COINS ROUND!", kBonusTint, Layout::LargeIcon, KovraPopup::LargeIconOk,
     "Next round you'll earn\ndouble coins!", "bonusRoundIcon.png"},
    {"BONUS ROUND OVER!", kBonusTint, Layout::LargeIcon, KovraPopup::LargeIconOk,
     "Next bonus round\nin 1 hour!", "bonusRoundIcon.png"},
    {"SET ALERT?", kBonusTint, Layout::LargeIcon, KovraPopup::LargeIconOkNo,
     "Get a reminder for\nyour next bonus!", "alertsIcon.png"},
    {"ACHIEVEMENT ITEM!", kAchievementItemColour, Layout::WithIcon, KovraPopup::Ok,
     "Scored 1500 points with: Lazorz", "torso/ICONTORSOchestplate.png", "LAZORPLATE"},
    {"BONUS ITEM!", kBonusItemColour, Layout::WithIcon, KovraPopup::Ok, "Purchased Shotgun Mode",
     "torso/ICONTORSObandolierFront.png", "BANDOLIER"},
    {kRoundCompletePopup.title, kRoundCompletePopup.colour, Layout::LargeIcon, KovraPopup::LargeIconOk,
     kRoundCompletePopup.message, kRoundCompletePopup.icon},
    {"VERSUS UNLOCKED!", {176, 55, 253}, Layout::Plain, KovraPopup::Ok, "You can now play\nagainst others!"},
};

class PopupMessageTest : public GameTestAtFrame {
protected:
    // The popup built the way its screen builds it, shown on the menu.
    KovraPopup* show(const PopupKind& kind) {
        KovraPopup* popup = KovraPopup::create();
        if (popup == nullptr) {
            return nullptr;
        }
        if (kind.layout == Layout::Purchase || kind.layout == Layout::LargeIcon) {
            popup->setPurchaseMode();
        }
        const bool iconShown = kind.layout == Layout::WithIcon || kind.layout == Layout::Purchase;
        popup->showPopup(kind.config, kind.tint, true, kind.title, kind.message, iconShown, kind.icon,
                         kind.caption);
        popup->setVisible(false);
        game.runningScene()->getChildByTag(kFrontEndLayerTag)->addChild(popup, 2000);
        game.app().addPopupToQueue(popup);
        game.advance(0.2f);
        return popup;
    }

    // The texts a player reads on the body: the message, the item's name, or both.
    static std::vector<const DoubleLabel*> bodyTexts(const KovraPopup* popup) {
        std::vector<const DoubleLabel*> texts;
        for (const DoubleLabel* label : {popup->messageLabel, popup->captionLabel}) {
            if (label->isVisible()) {
                texts.push_back(label);
            }
        }
        return texts;
    }

    // The body's own colour beside the text: the lightest pixel in its box, where the body shows
    // between the letters.
    Color4B bodyBeside(const Rect& box) const {
        Color4B lightest = Color4B::BLACK;
        for (float x = box.getMinX(); x < box.getMaxX(); x += 1.0f) {
            const Color4B pixel = game.pixel({x, box.getMidY()});
            if (pixel.r + pixel.g + pixel.b > lightest.r + lightest.g + lightest.b) {
                lightest = pixel;
            }
        }
        return lightest;
    }
};

// A twentieth of the text's pixels at least is ink drawn fully in the shade that reads on the body, the
// rest being the body between the letters, the letters' light outline and their antialiased edges.
TEST_P(PopupMessageTest, EachPopupsMessageStandsOutFromTheBody) {
    constexpr float kInkShare = 0.05f;
    game.launch();
    for (const PopupKind& kind : kKinds) {
        SCOPED_TRACE(kind.title);
        KovraPopup* popup = show(kind);
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        const std::vector<const DoubleLabel*> texts = bodyTexts(popup);
        EXPECT_FALSE(texts.empty());
        for (const DoubleLabel* text : texts) {
            const Rect box = printedBox(text);
            ASSERT_GT(box.size.height, 0.0f) << text->mainLabel->getString();
            const float share =
                shareReaching(contrastsIn(game, box, bodyBeside(box)), kLeastSmallTextContrast);
            EXPECT_GE(share, kInkShare) << "\"" << text->mainLabel->getString() << "\": " << share
                                        << " of its pixels stand out 4.5:1";
        }
        popup->closePopup();
        game.advance(0.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, PopupMessageTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

} // namespace
} // namespace kovra::test
