// Looking at what an output file would replace, and at outputs that would be one file.
#include "app/native/OutputFile.h"

#include "engine/platform/RegularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>

namespace kovra {

std::string outputRefusal(const std::string& path, std::string_view signature, const char* kind) {
    OpenedFile file = openBoundedFile(path, std::numeric_limits<std::size_t>::max());
    if (file.outcome == FileReadOutcome::Missing) {
        return {};
    }
    if (file.outcome != FileReadOutcome::Read) {
        return refusalReason(file.outcome, file.error, 0);
    }
    file.size = std::min(file.size, signature.size());
    std::string start(file.size, '\0');
    const long long read = readOpenedFile(file, start.data());
    if (read == 0 || (read > 0 && start == signature)) {
        return {};
    }
    return read < 0 ? refusalReason(file.outcome, file.error, 0) : std::string("is not ") + kind;
}

namespace {

// Links deeper than this are a loop, as the kernel counts them.
constexpr int kMostLinksFollowed = 40;

// Where a write to the path lands: the path made absolute, its links followed, a last link that leads
// nowhere yet included (the write would make its target), "." and ".." resolved.
std::filesystem::path landingPlace(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::path place = fs::weakly_canonical(fs::absolute(path, ignored), ignored);
    for (int followed = 0;
         followed < kMostLinksFollowed && fs::is_symlink(fs::symlink_status(place, ignored)); ++followed) {
        const fs::path target = fs::read_symlink(place, ignored);
        place = fs::weakly_canonical(target.is_absolute() ? target : place.parent_path() / target, ignored);
    }
    return place;
}

// Whether the place is the folder or inside it.
bool isWithin(const std::filesystem::path& place, const std::filesystem::path& folder) {
    const auto [inFolder, inPlace] = std::mismatch(folder.begin(), folder.end(), place.begin(), place.end());
    return inFolder == folder.end() || (std::next(inFolder) == folder.end() && inFolder->empty());
}

// Why the output may not go where it would land: onto the game's own files.
std::string ownFileRefusal(const std::string& path, const OwnFiles& own) {
    if (!own.lockFile.empty() && nameOneFile(path, own.lockFile)) {
        return "is the lock file of the game's home";
    }
    if (!own.assetFolder.empty() && isWithin(landingPlace(path), landingPlace(own.assetFolder))) {
        return "is among the game's assets in " + own.assetFolder;
    }
    return {};
}

} // namespace

bool nameOneFile(const std::string& first, const std::string& second) {
    const std::filesystem::path one = landingPlace(first);
    if (!one.empty() && one == landingPlace(second)) {
        return true;
    }
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool outputsMayBeWritten(const std::vector<OutputFile>& outputs, const OwnFiles& own) {
    bool allowed = true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputFile& output = outputs[i];
        if (output.path.empty()) {
            continue;
        }
        std::string refused = ownFileRefusal(output.path, own);
        if (refused.empty()) {
            refused = output.refusal(output.path);
        }
        if (!refused.empty()) {
            std::fprintf(stderr, "%s %s: the file there %s; it is not replaced\n", output.what,
                         output.path.c_str(), refused.c_str());
            allowed = false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].path.empty() && nameOneFile(outputs[j].path, output.path)) {
                std::fprintf(stderr,
                             "%s and %s name the same file (%s and %s); each needs a file of its own\n",
                             outputs[j].what, output.what, outputs[j].path.c_str(), output.path.c_str());
                allowed = false;
            }
        }
    }
    return allowed;
}

} // namespace kovra
