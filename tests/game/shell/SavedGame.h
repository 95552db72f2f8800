// For the game's save tests: the save's keys as the store holds them (reading, writing, an edit made
// outside the game) and a launched game that can be started again over the same home.
#pragma once

#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "tests/support/GameHarness.h"

namespace kovra::test {

inline UserDefault& store() {
    return *UserDefault::getInstance();
}

inline int stored(const char* key) {
    return store().getIntegerForKey(key);
}

inline void storeInteger(const char* key, int value) {
    store().setIntegerForKey(key, value);
}

// An edit made outside the game, which moves the mean of the covered keys.
inline void tamper() {
    storeInteger("c1", stored("c1") + 100000);
}

class SavedGameTest : public GameTest {
protected:
    void SetUp() override { game.launch(); }
    AppDelegate& app() { return game.app(); }
    // The program ends and starts again over the same home.
    void relaunch() {
        game.restart();
        game.launch();
    }
};

} // namespace kovra::test
