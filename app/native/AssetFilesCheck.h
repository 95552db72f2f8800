// Whether an asset folder holds the game's files as the install wrote them, before anything starts: a
// folder of something else, a tree half copied, or a file cut short or garbled is named at once instead
// of drawing a black window or a title without its buttons.
#pragma once

#include <string>
#include <vector>

namespace kovra {

class FileUtilsLinux;
class InstallManifest;

// Why the game cannot start from the file layer's asset root in a frame of this size, in one line that
// names the folder and says what to do: no assets there, a file its list names that is missing or not
// the one the install wrote, or not every file the title page reads (each looked up where start-up will
// look). Empty when it can start.
std::string gameAssetsProblem(const FileUtilsLinux& files, int frameWidth, int frameHeight);
// The same for the engine's demo pages, which read no title page.
std::string demoAssetsProblem(const FileUtilsLinux& files);

// Why the files cannot all be read from under `root` (absolute, ending in "/"), each looked up in the
// `folders` in order and then in the root itself, as start-up looks it up (in the first of them that the
// `manifest` names it in, where it names it in one; the manifest may be null): the first file that is in
// none of them, a folder on the way that cannot be entered, or a file there that is empty or cannot be
// read. Empty when every file can be read; `found` then holds where each was found, under the root.
std::string assetFilesProblem(const std::string& root, const std::vector<std::string>& folders,
                              const std::vector<std::string>& names, std::vector<std::string>& found,
                              const InstallManifest* manifest);

} // namespace kovra
