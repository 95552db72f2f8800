// The save keys in the store: reset values, the checksum and the lifetime statistics.
#include "game/shell/SaveFile.h"

#include "engine/core/Log.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/SaveKeys.h"

#include <array>
#include <string>

using namespace kovra;

namespace {

// Valid places index kMatchPlaceKeys; any other value is logged and refused, so callers read 0 or
// write nothing.
bool isMatchPlace(int place) {
    if (place >= 0 && place < static_cast<int>(kMatchPlaceKeys.size())) {
        return true;
    }
    log("SaveFile: match place %d refused, places are 0 to 3", place);
    return false;
}

} // namespace

// An empty span returns the default checksum before the division by the count.
SaveChecksum computeSaveChecksum(std::span<const std::int32_t> values) {
    if (values.empty()) {
        return {};
    }
    // Unsigned arithmetic, so the sum and the product wrap modulo 2^32 instead of overflowing; a
    // stored -1 adds 4294967295.
    std::uint32_t sum = 0;
    for (const std::int32_t value : values) {
        sum += static_cast<std::uint32_t>(value);
    }
    // Integer mean, truncated: values 3 and 4 sum to 7, giving a mean of 3. The second half
    // divides before it multiplies, so its remainder is lost.
    const std::uint32_t mean = sum / static_cast<std::uint32_t>(values.size());
    const std::uint32_t product = mean * kChecksumMultiplier;
    return {product / kChecksumFirstDivisor, product / kChecksumSecondDivisor * kChecksumFactor};
}

// Adds as unsigned and converts back, so INT_MAX plus 1 gives INT_MIN rather than signed overflow;
// the conversion back is modular under C++20, which std::span implies.
int wrappingAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Boolean entries are stored as bools, with any nonzero value meaning true; all others are stored
// as integers.
void SaveFile::writeResetValues() {
    for (const SaveResetValue& reset : saveResetValues()) {
        const std::string key(reset.key);
        if (reset.kind == SaveResetValue::Kind::Boolean) {
            _store.setBoolForKey(key.c_str(), reset.value != 0);
        } else {
            _store.setIntegerForKey(key.c_str(), reset.value);
        }
    }
}

SaveChecksum SaveFile::checksum() const {
    std::array<std::int32_t, kChecksumCoveredKeys.size()> values{};
    for (std::size_t i = 0; i < kChecksumCoveredKeys.size(); ++i) {
        values[i] = getInteger(kChecksumCoveredKeys[i]);
    }
    return computeSaveChecksum(values);
}

// Must follow every write to a covered key, or isSigned then fails. The halves are stored as int
// and cast back to unsigned in isSigned, so they compare equal.
void SaveFile::sign() {
    const SaveChecksum signature = checksum();
    setInteger(kChecksumKeys[0], static_cast<int>(signature.first));
    setInteger(kChecksumKeys[1], static_cast<int>(signature.second));
}

// Recomputes from the covered keys now, so any change made without sign() makes this false.
bool SaveFile::isSigned() const {
    const SaveChecksum stored{static_cast<std::uint32_t>(getInteger(kChecksumKeys[0])),
                              static_cast<std::uint32_t>(getInteger(kChecksumKeys[1]))};
    return stored == checksum();
}

// Any stored value other than the marker counts as claimed.
bool SaveFile::isOfferClaimed(std::string_view key, int unclaimedMarker) const {
    return getInteger(key) != unclaimedMarker;
}

// Copied into a std::string because the store takes a C string, and a string_view need not end in
// a null.
int SaveFile::getInteger(std::string_view key) const {
    return _store.getIntegerForKey(std::string(key).c_str());
}

void SaveFile::setInteger(std::string_view key, int value) {
    _store.setIntegerForKey(std::string(key).c_str(), value);
}

// A read, wrapping add and write, with no check on the result's sign.
void SaveFile::addToInteger(std::string_view key, int amount) {
    setInteger(key, wrappingAdd(getInteger(key), amount));
}

// The two counts add with wrapping, so a huge sum can read negative.
int SaveFile::lifetimeCombinedRounds() const {
    return wrappingAdd(getInteger(kSingleRoundsKey), getInteger(kOnlineRoundsKey));
}

// A count above kMatchPlaceLimit reads as 0, as does a refused place.
int SaveFile::lifetimeMulti(int place) const {
    if (!isMatchPlace(place)) {
        return 0;
    }
    const int count = getInteger(kMatchPlaceKeys[static_cast<std::size_t>(place)]);
    return count > kMatchPlaceLimit ? 0 : count;
}

void SaveFile::addToLifetimeMulti(int place) {
    if (isMatchPlace(place)) {
        addToInteger(kMatchPlaceKeys[static_cast<std::size_t>(place)], 1);
    }
}
