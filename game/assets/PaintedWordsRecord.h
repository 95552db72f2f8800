// The record of the words painted into the art, which the asset generator writes beside it and the
// game reads to know how tall they stand on the screen: its file and keys, here once for both. This
// folder holds only what the game and its generator (tools/assetgen) agree on, and includes nothing.
#pragma once

#include <string_view>

// In "common". Each entry is keyed by the picture that shows the word: a button's word region by its
// atlas path, a sprite frame by its name. Sizes are in the units of the picture's own size (skeleton
// units for a region, master pixels for a frame).
inline constexpr std::string_view kPaintedWordsFile = "buttonWords.plist";
inline constexpr std::string_view kPaintedWordKey = "word";
inline constexpr std::string_view kPaintedWordCapitalsKey = "capitalHeight";
// The width of the word's upright strokes, as narrowed to fit.
inline constexpr std::string_view kPaintedWordStrokeKey = "strokeWidth";
// The room between the word and each end of what it is painted on (a button's band, a badge's pill).
inline constexpr std::string_view kPaintedWordEndRoomKey = "endRoom";
// The picture's height: what the other sizes are measured against for a frame.
inline constexpr std::string_view kPaintedWordPictureHeightKey = "pictureHeight";
// The button skeletons' slot that shows the word.
inline constexpr std::string_view kButtonWordSlot = "label";
// The badge that marks something new, on the buttons and the store's tiles: a frame with a word.
inline constexpr std::string_view kNewBadgeFrame = "newTag.png";
// The credits page's picture, lettered: its entry holds its smallest lettering.
inline constexpr std::string_view kCreditsPicture = "credits.png";
