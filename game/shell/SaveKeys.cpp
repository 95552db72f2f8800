// The reset values of the save keys.
#include "game/shell/SaveKeys.h"

#include <algorithm>

// Returns a reference to one function-local constexpr array. It is constant-initialized, so every
// caller gets the same storage, it exists before any dynamic initializer could call this, and the
// reference stays valid for the whole run.
const std::array<SaveResetValue, 61>& saveResetValues() {
    // The count 61 is written here and in the header's declaration, so adding or removing an entry
    // means changing both. The offer keys reset to their unclaimed markers rather than 0, while
    // "c2" and "c3" reset to 0. A freshly reset save therefore fails isSigned until sign runs. By
    // the checksum's rule, the 34 covered keys then sum to 7341 + 9127 = 16468, a mean of 484,
    // times 7919 gives 3832796, and the first value 3832796 / 3 = 1277598 is not 0.
    static constexpr std::array<SaveResetValue, 61> kValues{{
        {"sfx", SaveResetValue::Kind::Boolean, 1},
        {"music", SaveResetValue::Kind::Boolean, 1},
        {"s1", SaveResetValue::Kind::Integer, 0},
        {"s2", SaveResetValue::Kind::Integer, 0},
        {"s3", SaveResetValue::Kind::Integer, 0},
        {"s4", SaveResetValue::Kind::Integer, 0},
        {"s5", SaveResetValue::Kind::Integer, 0},
        {"s6", SaveResetValue::Kind::Integer, 0},
        {"s7", SaveResetValue::Kind::Integer, 0},
        {"s8", SaveResetValue::Kind::Integer, 0},
        {"s9", SaveResetValue::Kind::Integer, 0},
        {"s10", SaveResetValue::Kind::Integer, 0},
        {"c1", SaveResetValue::Kind::Integer, 0},
        {"c2", SaveResetValue::Kind::Integer, 0},
        {"c3", SaveResetValue::Kind::Integer, 0},
        {"e1", SaveResetValue::Kind::Integer, 0},
        {"e2", SaveResetValue::Kind::Integer, 0},
        {"e3", SaveResetValue::Kind::Integer, 0},
        {"e4", SaveResetValue::Kind::Integer, 0},
        {"e5", SaveResetValue::Kind::Integer, 0},
        {"e6", SaveResetValue::Kind::Integer, 0},
        {"e7", SaveResetValue::Kind::Integer, 0},
        {"o1", SaveResetValue::Kind::Integer, 0},
        {"o2", SaveResetValue::Kind::Integer, 0},
        {"o3", SaveResetValue::Kind::Integer, 0},
        {"o4", SaveResetValue::Kind::Integer, 0},
        {"o5", SaveResetValue::Kind::Integer, 0},
        {"o6", SaveResetValue::Kind::Integer, 0},
        {"o7", SaveResetValue::Kind::Integer, 0},
        {"o8", SaveResetValue::Kind::Integer, 0},
        {"o9", SaveResetValue::Kind::Integer, 0},
        {"o10", SaveResetValue::Kind::Integer, 0},
        {"o11", SaveResetValue::Kind::Integer, 0},
        {"o12", SaveResetValue::Kind::Integer, 0},
        {"o13", SaveResetValue::Kind::Integer, 0},
        {"o14", SaveResetValue::Kind::Integer, 0},
        {"n1", SaveResetValue::Kind::Integer, 0},
        {"n2", SaveResetValue::Kind::Integer, 0},
        {"n3", SaveResetValue::Kind::Integer, 0},
        {"n4", SaveResetValue::Kind::Integer, 0},
        {"n5", SaveResetValue::Kind::Integer, 0},
        {"n6", SaveResetValue::Kind::Integer, 0},
        {"n7", SaveResetValue::Kind::Integer, 0},
        {"n8", SaveResetValue::Kind::Integer, 0},
        {"n9", SaveResetValue::Kind::Integer, 0},
        {"n10", SaveResetValue::Kind::Integer, 0},
        {"n11", SaveResetValue::Kind::Integer, 0},
        {"n12", SaveResetValue::Kind::Integer, 0},
        {"n13", SaveResetValue::Kind::Integer, 0},
        {"n14", SaveResetValue::Kind::Integer, 0},
        {"of1", SaveResetValue::Kind::Integer, kFacebookOfferUnclaimed},
        {"of2", SaveResetValue::Kind::Integer, kTwitterOfferUnclaimed},
        {"st1", SaveResetValue::Kind::Integer, 0},
        {"st2", SaveResetValue::Kind::Integer, 0},
        {"st3", SaveResetValue::Kind::Integer, 0},
        {"st4", SaveResetValue::Kind::Integer, 0},
        {"st5", SaveResetValue::Kind::Integer, 100},
        {"alerts", SaveResetValue::Kind::Boolean, 0},
        {"c4", SaveResetValue::Kind::Integer, 0},
        {"v1", SaveResetValue::Kind::Integer, 100},
        {"v2", SaveResetValue::Kind::Integer, 25},
    }};
    return kValues;
}

// Exact, case-sensitive linear scans of the 61 reset entries, then the 11 lifetime keys, then the
// two flags. Each check compares the std::string against string_views. The checks short-circuit,
// so a reset key stops at the first scan. Any key outside these lists reads false.
bool isGameSaveKey(const std::string& key) {
    const auto& resets = saveResetValues();
    return std::any_of(resets.begin(), resets.end(),
                       [&key](const SaveResetValue& reset) { return reset.key == key; }) ||
           std::find(kLifetimeKeys.begin(), kLifetimeKeys.end(), key) != kLifetimeKeys.end() ||
           key == kShareRemindKey || key == kMultiUnlockedKey;
}
