// Looking at what an output file would replace, and at outputs that would be one file.
#include "app/native/OutputFile.h"

#include "engine/core/Log.h"
#include "engine/platform/RegularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <utility>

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

// Folders deeper than this under the asset folder are not looked into (a link back up would never end).
constexpr int kDeepestAssetFolder = 8;

using FileIdentity = std::pair<dev_t, ino_t>;

std::optional<FileIdentity> identityOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

// The asset folder and every folder in it, links followed, as the system knows them: however one is
// reached (a link, a bind mount, "..") it is the same device and inode.
std::set<FileIdentity> assetFolders(const std::string& folder) {
    namespace fs = std::filesystem;
    std::set<FileIdentity> folders;
    if (const std::optional<FileIdentity> root = identityOf(folder)) {
        folders.insert(*root);
    }
    std::error_code error;
    fs::recursive_directory_iterator walk(folder,
                                          fs::directory_options::follow_directory_symlink |
                                              fs::directory_options::skip_permission_denied,
                                          error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        std::error_code unreadable; // a link that leads nowhere is no folder
        const std::optional<FileIdentity> identity =
            walk->is_directory(unreadable) ? identityOf(walk->path()) : std::nullopt;
        if (identity && !folders.insert(*identity).second) {
            walk.disable_recursion_pending(); // met before: a link back into the tree
        }
        if (walk.depth() >= kDeepestAssetFolder) {
            walk.disable_recursion_pending();
        }
    }
    return folders;
}

// Why the output may not go where it would land: onto the game's own files. An output is written beside
// its place and renamed over it, so it lands among the assets when the folder it goes into is one of
// theirs.
std::string ownFileRefusal(const std::string& path, const OwnFiles& own,
                           const std::set<FileIdentity>& assets) {
    if (!own.lockFile.empty() && nameOneFile(path, own.lockFile)) {
        return "is the lock file of the game's home";
    }
    const std::optional<FileIdentity> folder = identityOf(landingPlace(path).parent_path());
    if (folder && assets.contains(*folder)) {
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
    const bool anyOutput = std::any_of(outputs.begin(), outputs.end(),
                                       [](const OutputFile& output) { return !output.path.empty(); });
    const std::set<FileIdentity> assets =
        anyOutput && !own.assetFolder.empty() ? assetFolders(own.assetFolder) : std::set<FileIdentity>();
    bool allowed = true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputFile& output = outputs[i];
        if (output.path.empty()) {
            continue;
        }
        std::string refused = ownFileRefusal(output.path, own, assets);
        if (refused.empty()) {
            refused = output.refusal(output.path);
        }
        if (!refused.empty()) {
            std::fprintf(stderr, "%s %s: the file there %s; it is not replaced\n", output.what,
                         oneLine(output.path).c_str(), oneLine(refused).c_str());
            allowed = false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].path.empty() && nameOneFile(outputs[j].path, output.path)) {
                std::fprintf(stderr,
                             "%s and %s name the same file (%s and %s); each needs a file of its own\n",
                             outputs[j].what, output.what, oneLine(outputs[j].path).c_str(),
                             oneLine(output.path).c_str());
                allowed = false;
            }
        }
    }
    return allowed;
}

} // namespace kovra
