// How tall the capitals of the word painted into a button's art stand: what a player reads of its
// caption. The asset generator records each word's capitals beside the art, as the game cannot see
// them in the atlas's pixels at the small sizes.
#pragma once

#include <string_view>

class ShootButton;

// The record: for each word's region (by its atlas path), the word and the height of its capitals in
// skeleton units, the units of the region's own size.
inline constexpr std::string_view kButtonWordsFile = "buttonWords.plist";
inline constexpr std::string_view kButtonWordKey = "word";
inline constexpr std::string_view kButtonWordCapitalsKey = "capitalHeight";
// The button skeletons' slot that shows the word.
inline constexpr std::string_view kButtonWordSlot = "label";

// Whether the button shows a word now.
bool showsWord(const ShootButton* button);
// The height of its word's capitals in world points as the button is drawn now; 0 when it shows no
// word or the record lacks it (the missing record is logged once).
float wordCapitalHeight(const ShootButton* button);
// The same in the frame's pixels.
float capitalPixels(const ShootButton* button);
// What the button's scale is multiplied by for its word's capitals to stand kLeastCapitalPixels tall
// (FontCapitals.h); 0 when they cannot be measured.
float readableFactor(const ShootButton* button);
