// The bonus-round timer's keys as a bonus round's end leaves them, for tests of the timer.
#pragma once

#include "engine/platform/UserDefault.h"
#include "game/shell/BonusSchedule.h"

#include <cstdint>
#include <string>

namespace kovra::test {

// One bonus round played, ended at the boot clock's second, with the wait (seconds) to the next.
inline void storeBonusRoundEnd(std::int64_t bootSecond, int wait) {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("l7", 1);
    store->setIntegerForKey("st5", wait * kBonusWaitMultiple);
    store->setStringForKey("st1", std::to_string(bootSecond));
    store->setStringForKey("st3", std::to_string(bootSecond * kBonusCheckMultiple));
}

} // namespace kovra::test
