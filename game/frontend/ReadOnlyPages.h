// The two read-only pages the settings page leads to: the lifetime statistics and the credits.
#pragma once

#include "game/frontend/CustomiseBaseLayer.h"

#include <array>
#include <cstdint>
#include <string_view>

// One statistics row: its caption and the saved value it shows.
struct StatsRow {
    std::string_view caption;
    std::int64_t value;
};
inline constexpr std::size_t kStatsRowCount = 6;

// The rows from the save as stored (a missing key reads 0, the save's signature is not checked).
// "Deaths (Total):" adds two stored 32-bit values, so it is summed in 64 bits.
std::array<StatsRow, kStatsRowCount> readStatsRows();

// A store page showing no items, no counter, logo or pose strips; its back button leads to the
// settings page. Main thread only.
class ReadOnlyPageLayer : public CustomiseBaseLayer {
protected:
    struct PageLook {
        int state;
        const char* analyticsScreen;
        const char* title;
        const char* headerIcon;
    };
    // The base, then the shared set-up; false when the base fails.
    bool initReadOnlyPage(kovra::Node* parent, const PageLook& look);
};

// The six lifetime counters, captions left-aligned in one column and values right-aligned in another.
class StatsLayer : public ReadOnlyPageLayer {
public:
    bool initWithParent(kovra::Node* parent) override;

    // The rows' labels, top to bottom (null where a font could not be loaded).
    std::array<DoubleLabel*, kStatsRowCount> captionLabels{};
    std::array<DoubleLabel*, kStatsRowCount> valueLabels{};

private:
    void addRows();
};

// One picture of the credits, in the middle of the window.
class CreditsLayer : public ReadOnlyPageLayer {
public:
    bool initWithParent(kovra::Node* parent) override;

    kovra::Sprite* picture = nullptr; // null when "credits.png" cannot be read (logged)
};
