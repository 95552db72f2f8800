// The play-through's gallery folder.
#include "tests/game/playthrough/Gallery.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace kovra::test {

namespace {

constexpr const char* kCaptionsFile = "captions.tsv";

} // namespace

std::filesystem::path Gallery::root() {
    const char* chosen = std::getenv("KOVRA_GALLERY_DIR");
    // An unset or empty KOVRA_GALLERY_DIR falls back to the build-time default folder.
    return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen)
                                                : std::filesystem::path(KOVRA_GALLERY_DEFAULT);
}

// Filesystem errors are collected in error and not reported; only .png files and the captions file
// are removed, and any other file in the folder is kept.
Gallery::Gallery(FrameSize frame) : _folder(root() / frameSizeName(frame)) {
    std::error_code error;
    std::filesystem::create_directories(_folder, error);
    for (const auto& entry : std::filesystem::directory_iterator(_folder, error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".png" || path.filename() == kCaptionsFile) {
            std::filesystem::remove(path, error);
        }
    }
}

std::string Gallery::save(const GameHarness& game, const std::string& name, const std::string& caption) {
    char number[8];
    // The counter rises before the save is tried, so a failed write still uses up its number: the
    // first call gives "01-", and the next gives "02-" whether or not the first succeeded.
    std::snprintf(number, sizeof number, "%02d-", ++_taken);
    const std::string file = number + name + ".png";
    const std::filesystem::path path = _folder / file;
    if (!game.saveFrame(path.string())) {
        return "";
    }
    // A caption line is added only once the picture is written.
    std::ofstream(_folder / kCaptionsFile, std::ios::app) << file << '\t' << caption << '\n';
    return path.string();
}

} // namespace kovra::test
