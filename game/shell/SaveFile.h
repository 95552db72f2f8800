// The save data as keys of the key-value store: resetting, signing and checking, and the lifetime
// statistics. Writes stay in memory until the store is flushed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kovra {
class UserDefault;
}

// The pair of values the save is signed with.
struct SaveChecksum {
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    bool operator==(const SaveChecksum&) const = default;
};

// The checksum of the covered values: their wrapping unsigned sum divided by their count (the mean),
// times the multiplier, then divided by each divisor (the second also times the factor), all in
// wrapping 32-bit arithmetic. Tamper detection only: edits that leave the mean unchanged pass.
SaveChecksum computeSaveChecksum(std::span<const std::int32_t> values);

// a + b with 32-bit wrapping, never undefined.
int wrappingAdd(int a, int b);

class SaveFile {
public:
    explicit SaveFile(kovra::UserDefault& store) : _store(store) {}

    // Every reset value, in order.
    void writeResetValues();
    // The checksum of the covered keys as stored now (absent keys read 0).
    SaveChecksum checksum() const;
    // Stores the checksum in "c2" and "c3".
    void sign();
    // Whether "c2" and "c3" hold the checksum of the covered keys.
    bool isSigned() const;

    // Whether the offer's key no longer holds its unclaimed marker.
    bool isOfferClaimed(std::string_view key, int unclaimedMarker) const;

    int getInteger(std::string_view key) const;
    void setInteger(std::string_view key, int value);
    // Adds to an integer key with wrapping.
    void addToInteger(std::string_view key, int amount);

    // "l2" + "l3", wrapping.
    int lifetimeCombinedRounds() const;
    // The match placing count of place 0 to 3; 0 above the limit. A place outside 0 to 3 is refused
    // with a log line and reads 0.
    int lifetimeMulti(int place) const;
    // Adds one to the place's count; refused with a log line outside 0 to 3.
    void addToLifetimeMulti(int place);

private:
    kovra::UserDefault& _store;
};
