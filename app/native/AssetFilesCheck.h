// Whether an asset folder holds the files the game's first screen reads, readable, before anything
// starts: a folder of something else, or a tree half copied, is named at once instead of drawing a
// black window.
#pragma once

#include <string>
#include <vector>

namespace kovra {

// Why the files cannot all be read from under `root` (absolute, ending in "/"), each looked up in the
// `folders` in order as start-up looks it up: the first file that is in none of them, a folder on the
// way that cannot be entered, or a file there that is empty or cannot be read. Empty when every file
// can be read.
std::string assetFilesProblem(const std::string& root, const std::vector<std::string>& folders,
                              const std::vector<std::string>& names);

} // namespace kovra
