// The rules of a round's end: texts, the round popup, the video offer and rotation, share texts.
#include "game/rounds/GameOverRules.h"

#include <cstdio>
#include <numeric>

// The negated test sends zero, negative values and NaN alike to "N/A"; an average of 46 hundredths
// prints as "0.46 secs".
std::string averageReactionText(float averageHundredths) {
    if (!(averageHundredths > 0.0f)) {
        return "N/A";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(averageHundredths) / 100.0);
    return std::string(text) + " secs";
}

float averageReaction(const std::vector<float>& hundredths) {
    if (hundredths.empty()) {
        return 0.0f;
    }
    // The sum is kept as a float from 0.0f, so {40, 52} gives 92 / 2 = 46.
    return std::accumulate(hundredths.begin(), hundredths.end(), 0.0f) /
           static_cast<float>(hundredths.size());
}

CoinLineLayout coinLineLayout(std::string_view scoreText) {
    // Characters are counted, so a sign or grouping commas count too: "7" is OneCharacter, "42"
    // and "999" are Plain, "1000" is Shrunk.
    if (scoreText.size() >= 4) {
        return CoinLineLayout::Shrunk;
    }
    return scoreText.size() == 1 ? CoinLineLayout::OneCharacter : CoinLineLayout::Plain;
}

RoundPopup chooseRoundPopup(const RoundPopupInputs& in) {
    // The order decides: a third lifetime round shows PreBonus even when nothing else is due, and
    // a first round shows RoundComplete ahead of any bonus or post-bonus flag.
    if (in.lifetimeRounds == 3) {
        return RoundPopup::PreBonus;
    }
    if (in.lifetimeRounds == 1) {
        return RoundPopup::RoundComplete;
    }
    if (in.bonusRoundDue) {
        return RoundPopup::PreBonus;
    }
    if (in.postBonusPopupDue) {
        return RoundPopup::PostBonus;
    }
    if (in.lifetimeRounds >= 11 && !in.shareReminded && in.score >= 1001) {
        return RoundPopup::NiceScore;
    }
    return RoundPopup::None;
}

bool videoOfferDue(int roundsSinceOffer, int scoreSinceOffer) {
    // Both must hold: five rounds at 750 points, or 751 points over four rounds, is not yet due.
    return roundsSinceOffer >= kVideoOfferRounds && scoreSinceOffer >= kVideoOfferScore;
}

bool tryVideoProviders(int start, const std::function<bool(int provider)>& attempt,
                       const std::function<void(int provider)>& store) {
    // The modulo keeps the index in 0 to 2 only when start is already in that range.
    const auto next = [](int provider) {
        return (provider + 1) % kVideoProviderCount;
    };
    int provider = start;
    // From start 0 with every attempt failing, the stores run 1, 2, 0, 1, 2, 0, and the final
    // store leaves 1, so each provider is tried twice. If provider 0 plays at once, 1 is stored.
    for (int i = 0; i < kVideoAttempts; ++i) {
        if (attempt(provider)) {
            store(next(provider));
            return true;
        }
        provider = next(provider);
        store(provider);
    }
    store(next(provider));
    return false;
}

std::string videoRewardText(int coins) {
    return "Got " + std::to_string(coins) + " coins!";
}

// Built by appending: inserting into the digits trips a false -Wrestrict in GCC 12's optimised builds.
std::string pointsText(int score) {
    const std::string digits = std::to_string(score);
    // The sign is copied first and skipped when grouping. For -1234567, commas come before the
    // digits with 6 and 3 digits left, giving "-1,234,567 pts.".
    const std::size_t sign = digits.front() == '-' ? 1 : 0;
    std::string grouped = digits.substr(0, sign);
    for (std::size_t i = sign; i < digits.size(); ++i) {
        if (i > sign && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped + " pts.";
}

std::string shareText(int score, std::string_view modeName) {
    // Unlike pointsText, the score is not grouped here.
    return "I just scored " + std::to_string(score) + " points in " + std::string(modeName) +
           " mode! #KovraWirebody2";
}
