// A look at the generated tree: one picture of every sprite-sheet frame, font page and particle
// texture, and one picture per skeleton showing its set-up pose and frames of each animation,
// drawn in software from the written files.
#pragma once

#include <string>

namespace kovra::assetgen {

// Reads the tree under assetRoot (the "hd" folder for per-resolution art) and writes `file`, plus
// "<file without .png>-<skeleton>.png" for every skeleton file beside it. False, with a log line,
// when anything cannot be read or written.
bool writeContactSheet(const std::string& assetRoot, const std::string& file);

} // namespace kovra::assetgen
