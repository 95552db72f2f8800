// The headless test driver (KOVRA_TEST_DRIVER): plays the game from a script the way a player would,
// through taps in the host's touch path and the front end's own page changes, and writes what came of
// it to test-result.json. It reads the game's state to know when to act; it never calls into a round.
#pragma once

#include "app/native/ShootingBot.h"
#include "app/native/TestDriverResult.h"
#include "app/native/TestDriverScript.h"
#include "engine/core/EventKeyboard.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra {

class TestDriver {
public:
    // `resultPath` (empty: the script's first "result", else "test-result.json") is where the result
    // goes, known before the run starts.
    TestDriver(DriverScript script, std::string resultPath);

    // The driver of the environment's script, or nothing when KOVRA_TEST_DRIVER is unset. A script
    // that cannot be read or breaks a rule is refused: false, with the problem in error.
    static bool fromEnvironment(std::unique_ptr<TestDriver>& driver, std::string& error);

    // Before each frame: releases last frame's taps, answers popups and closes cards, runs the bot and the
    // script. The
    // exit code when the run should end: 0 after "quit", 3 when a wait ran out of time.
    std::optional<int> frameStarting();

    const std::string& resultPath() const { return _resultPath; }
    // Why no result may be written at the path (a file there that is not a result), or empty.
    static std::string resultRefusal(const std::string& path);
    // Whether a result was to be written and could not be (logged).
    bool resultFailed() const { return _resultFailed; }

private:
    // NextFrame: this frame has acted (a tap, a loop); the next command waits for the next frame.
    enum class Step { Done, Waiting, NextFrame };
    using Clock = std::chrono::steady_clock;

    Step run(const DriverCommand& command);
    Step runState(const DriverCommand& command);
    Step runTap(const DriverCommand& command);
    Step runPopup(const DriverCommand& command);
    Step runSettle();
    void answerPopups();
    // Closes a card that came up unasked (an advertisement, the rating prompt), as answering does a popup.
    void closeCards();
    // Logs the match's countdown and its round as each begins (what outside tests wait for).
    void watchMatch();
    void tap(Vec2 point);
    void pressKey(EventKeyboard::KeyCode code);
    // Lifts what was put down last frame: its taps and its key.
    void releaseHeld();
    void writeResult(DriverResult result);
    // Gives up on the command: the reason in the log and the result file.
    int fail(const DriverCommand& command, const std::string& what);
    std::string waitingFor(const DriverCommand& command) const;

    DriverScript _script;
    std::string _resultPath;
    std::size_t _next = 0;
    Clock::time_point _commandStart;
    bool _commandStarted = false;
    double _timeoutSeconds = 30.0;
    std::optional<DriverButton> _answer;
    std::unique_ptr<ShootingBot> _bot;
    std::vector<std::pair<int, Vec2>> _heldTouches; // down this frame, up the next
    std::optional<EventKeyboard::KeyCode> _heldKey; // the same
    int _nextTouchId = 100;
    std::optional<std::int64_t> _countdownBeganMs;
    bool _matchRoundBegan = false;
    bool _closingCard = false; // a card is up and being closed; said once
    bool _finished = false;
    bool _resultFailed = false;
};

} // namespace kovra
