// The rating prompt as a local state machine: when to ask the player to rate the game, and what they
// answered, kept in rating.ini in the writable folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace kovra {

// Due when the game was first launched at least daysUntilPrompt ago, has been launched or brought back
// at least usesUntilPrompt times, the player has neither rated nor declined, and any reminder time has
// passed. A launch or a return to the foreground with a prompt allowed then asks for the prompt, which
// shows at the next moment no round is being played. Main thread only.
class RatingPrompt {
public:
    struct Policy {
        int daysUntilPrompt = 4;
        int usesUntilPrompt = 6;
        int daysBeforeReminding = 2;
    };

    struct State {
        std::int64_t firstLaunch = 0; // seconds since 1970; 0 before the first launch
        int uses = 0;
        bool declined = false;
        bool rated = false;
        std::int64_t remindAfter = 0; // 0: no reminder set
        int stars = 0;

        bool operator==(const State&) const = default;
    };

    using WallClock = std::function<std::time_t()>;
    // Shows the prompt; answers false when it cannot be shown now (a round is being played).
    using Presenter = std::function<bool()>;

    static constexpr std::string_view kFileName = "rating.ini";

    RatingPrompt(
        std::string statePath, Policy policy, WallClock clock = [] { return std::time(nullptr); });

    // The prompt's presenter, tried at each launch or return and again by retryPending.
    void setPresenter(Presenter presenter) { _presenter = std::move(presenter); }

    void appLaunched(bool canPromptForRating);
    void appEnteredForeground(bool canPromptForRating);
    // Shows a prompt that was held back, when it can be shown now.
    void retryPending();

    // The player's answers.
    void rate(int stars);
    void remindLater();
    void decline();

    bool isDue() const;
    bool isPending() const { return _pending; }
    const State& getState() const { return _state; }

    static State parse(const std::string& text);
    static std::string format(const State& state);

private:
    void countUse(bool canPromptForRating);
    void save() const;

    std::string _path;
    Policy _policy;
    WallClock _clock;
    Presenter _presenter;
    State _state;
    bool _pending = false; // due and asked for, not yet shown
};

} // namespace kovra
