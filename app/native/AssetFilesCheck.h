// Whether an asset folder holds the game's files as the install wrote them, before anything starts: a
// folder of something else, a tree half copied, or a file cut short or garbled is named at once instead
// of drawing a black window or a title without its buttons.
#pragma once

#include <string>
#include <vector>

namespace kovra {

class FileUtilsLinux;

// Why the game cannot start from the file layer's asset root in a frame of this size, in one line that
// names the folder and says what to do: no assets there, not every file the title page reads (each
// looked up where start-up will look), or files other than the install wrote. Empty when it can start.
std::string gameAssetsProblem(const FileUtilsLinux& files, int frameWidth, int frameHeight);

// Why the files cannot all be read from under `root` (absolute, ending in "/"), each looked up in the
// `folders` in order and then in the root itself, as start-up looks it up: the first file that is in
// none of them, a folder on the way that cannot be entered, or a file there that is empty or cannot be
// read. Empty when every file can be read; `found` then holds where each was found, under the root.
std::string assetFilesProblem(const std::string& root, const std::vector<std::string>& folders,
                              const std::vector<std::string>& names, std::vector<std::string>& found);

// Why the files under `root` are not the ones its list (InstallManifest) says the install wrote: the
// list missing or damaged, a file listed whose size differs (a stat each; a file that is not there is
// left to the look-ups, which may find it elsewhere), or one of `readWhole` (paths under the root) whose
// bytes differ. Empty when they are the install's.
std::string installProblem(const std::string& root, const std::vector<std::string>& readWhole);

} // namespace kovra
