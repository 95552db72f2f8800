// The rules of a round's end as data and small functions: the panel's rows and texts, the round popup
// chosen at game over, the rewarded-video offer and its provider rotation, and the share picture's texts.
#pragma once

#include "engine/math/Color.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- The game-over panel ----

// Child tags of the round layer for the panel's nodes.
inline constexpr int kRankValueTag = 8080;
inline constexpr int kGameOverTitleTag = 8081;
inline constexpr int kCoinLineTag = 8082;
inline constexpr int kEarnCoinsTag = 8083;
inline constexpr int kCustomiseTag = 8084;
inline constexpr int kSharePopupTag = 8085;
inline constexpr int kShareTag = 8086;
// The name of the BEST row's value label, found by it.
inline constexpr const char* kBestValueName = "bestValue";

// The panel's rows. Our font's letters fill three quarters of a line's height: the rows stand more than
// a line of their text apart, and the gap keeps a third of the letters' height between caption and
// value and from the screen's sides, at every art's font. A caption ends at the screen's middle, its
// value starts the gap to the right.
struct GameOverRow {
    float middle; // of the screen's height
    float scale;  // of the title's
};
inline constexpr GameOverRow kScoreRow{0.685f, 1.0f};
inline constexpr GameOverRow kBestRow{0.54f, 0.5f};
inline constexpr GameOverRow kRankRow{0.4466f, 0.5f};
inline constexpr GameOverRow kReactionRow{0.3555f, 0.5f};
// Between a row's caption and its value, and kept free at each side of the screen by the score row.
inline constexpr float kRowGapLines = 0.35f; // of the row's line height

// Seconds after the enemy's shot.
inline constexpr float kBackdropDelay = 2.0f;
inline constexpr float kBackdropFadeSeconds = 1.0f;
inline constexpr float kPanelDelay = 3.0f;
inline constexpr float kPanelFadeSeconds = 0.5f;
inline constexpr float kCoinIconFadeSeconds = 0.2f;
inline constexpr float kAchievementCheckDelay = 3.25f;
inline constexpr float kGameOverLinesDelay = 3.5f;
inline constexpr float kRankCheckDelay = 5.0f;
inline constexpr float kRankPollSeconds = 1.0f;
inline constexpr float kVisitStoreDelay = 0.25f;

// "N/A" without a hit, else the mean of the reaction times (hundredths of a second) in seconds with
// two decimals: "0.46 secs".
std::string averageReactionText(float averageHundredths);
// The mean of the times; 0 for none.
float averageReaction(const std::vector<float>& hundredths);

// How the coin line follows the score's text: a one-character score moves it right by a whole icon, a
// score of four or more characters shrinks it and its icon.
enum class CoinLineLayout { OneCharacter, Plain, Shrunk };
CoinLineLayout coinLineLayout(std::string_view scoreText);
inline constexpr float kShrunkCoinLineScale = 0.7f;

// ---- The round popup at game over ----

enum class RoundPopup {
    None,
    PreBonus,      // the bonus round made due and announced ("l7" <= 0 first stores the time)
    RoundComplete, // the first round of the save
    PostBonus,     // a bonus round ended (with "REMINDER" when "l7" is exactly 3)
    NiceScore,     // once for the save, from the 11th round at 1001 points or more
};

struct RoundPopupInputs {
    int lifetimeRounds = 0; // "l2" + "l3", this round included
    bool bonusRoundDue = false;
    bool postBonusPopupDue = false;
    bool shareReminded = false; // "shareRemind"
    int score = 0;
};

// The first case that holds, and only one.
RoundPopup chooseRoundPopup(const RoundPopupInputs& in);

// One of the large-icon popups of the round-popup step.
struct RoundPopupText {
    const char* title;
    const char* message;
    const char* icon;
    kovra::Color3B colour;
};
inline constexpr RoundPopupText kRoundCompletePopup{
    "ROUND COMPLETE!", "Play again now for\na special reward!", "playAgainIcon.png", {13, 217, 2}};
inline constexpr RoundPopupText kReminderPopup{
    "REMINDER", "You can turn alerts\non or off in Settings!", "alertsIcon.png", {255, 227, 64}};
inline constexpr RoundPopupText kNiceScorePopup{
    "NICE SCORE!", "Use the Share Button\nto tell everyone!", "shareiOSicon.png", {85, 119, 252}};
// "l7" at which the post-bonus popup is followed by the reminder.
inline constexpr int kReminderBonusRounds = 3;

// ---- Rewarded video ----

inline constexpr int kVideoOfferRounds = 5;
inline constexpr int kVideoOfferScore = 751;
inline constexpr int kVideoRewardUnits = 25;
inline constexpr int kVideoProviderCount = 3;
inline constexpr int kVideoAttempts = 6;
// The zone the first rewarded-video client is given before it shows.
inline constexpr std::string_view kRewardedVideoZone = "rewardedVideoZone";

// Whether the counters (this round counted) earn an offer when a video is ready.
bool videoOfferDue(int roundsSinceOffer, int scoreSinceOffer);

// Tries providers from start in rotation until one plays, at most kVideoAttempts times; each step on
// is stored through store. After a success, or after every attempt failed, the index moves one step
// more. Whether one played.
bool tryVideoProviders(int start, const std::function<bool(int provider)>& attempt,
                       const std::function<void(int provider)>& store);

// "Got 25 coins!".
std::string videoRewardText(int coins);

// ---- Sharing ----

// The score with a "," before every group of three digits from the right, then " pts.".
std::string pointsText(int score);
// "I just scored N points in <Mode> mode! #KovraWirebody2".
std::string shareText(int score, std::string_view modeName);

inline constexpr const char* kSharePictureFile = "sharePic.png";
inline constexpr float kSharePictureWidthShare = 0.5f;
inline constexpr float kSharePictureAspect = 0.61666667f;
