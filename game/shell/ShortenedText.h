// A text too long for its room, shortened to the start a player recognises it by.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where each letter (UTF-8) after the first begins, then the text's end: the ends of its starts that
// are whole letters.
std::vector<std::size_t> letterEnds(std::string_view text);

// What stands for the rest of a shortened text.
inline constexpr std::string_view kShortenedMark = "...";

// The text when it fits; else its longest start, cut between letters (UTF-8), that fits with the mark
// after it; the first letter and the mark when even that does not fit. `fits` grows no less true as
// its text grows shorter.
std::string shortenedToFit(std::string_view text, const std::function<bool(const std::string&)>& fits);
