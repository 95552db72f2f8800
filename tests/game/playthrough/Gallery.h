// The screenshots of a play-through, for a person to look at: one folder per frame size under the
// gallery folder (KOVRA_GALLERY_DIR, else "gallery" in the build folder), each picture numbered in
// the order taken, and captions.tsv listing each file with what it shows.
#pragma once

#include "tests/support/GameHarness.h"

#include <filesystem>
#include <string>

namespace kovra::test {

class Gallery {
public:
    // Empties the frame size's folder of an earlier run's pictures.
    explicit Gallery(FrameSize frame);

    // Saves the last drawn frame as "NN-name.png" with its caption; the file's path, or "" when it
    // could not be written.
    std::string save(const GameHarness& game, const std::string& name, const std::string& caption);

    const std::filesystem::path& folder() const { return _folder; }

    // KOVRA_GALLERY_DIR, else the build folder's "gallery".
    static std::filesystem::path root();

private:
    std::filesystem::path _folder;
    int _taken = 0;
};

} // namespace kovra::test
