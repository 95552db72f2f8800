// What the generator records of the words painted into the buttons, beside the skeletons, for the
// game to know how tall they stand on the screen (game/shell/ButtonWordCapitals.h reads it): keyed by
// the word region's atlas path.
#pragma once

#include <string_view>

namespace kovra::assetgen {

// The button skeletons' slot that shows the word.
inline constexpr std::string_view kButtonWordSlot = "label";
// In "common".
inline constexpr std::string_view kButtonWordsFile = "buttonWords.plist";
// Each region's entry: the word, and the height of its capitals in skeleton units (the units of the
// region's own size in the skeleton files).
inline constexpr std::string_view kButtonWordKey = "word";
inline constexpr std::string_view kButtonWordCapitalsKey = "capitalHeight";

} // namespace kovra::assetgen
