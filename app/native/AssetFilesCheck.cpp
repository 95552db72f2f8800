// Looking for the first screen's files under the asset root, as start-up will, and at every file of the
// install against its list.
#include "app/native/AssetFilesCheck.h"

#include "engine/platform/FileUtilsLinux.h"
#include "engine/platform/InstallManifest.h"
#include "engine/platform/RegularFile.h"
#include "game/shell/FirstScreenAssets.h"
#include "game/shell/ResolutionChoice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace kovra {
namespace {

std::string joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) {
        text += folder + "/, ";
    }
    return text + "nor the asset root";
}

// Why the file at `relative` cannot be read: empty when it can, or when nothing is there.
std::string fileProblem(const std::string& root, const std::string& relative, bool& found) {
    const OpenedFile file = openBoundedFile(root + relative, std::numeric_limits<std::size_t>::max());
    found = file.outcome != FileReadOutcome::Missing;
    if (file.outcome == FileReadOutcome::Read) {
        ::close(file.fd);
        return file.size == 0 ? relative + " is empty" : std::string();
    }
    return found ? relative + " " + refusalReason(file.outcome, file.error, 0) : std::string();
}

// Why the listed file's size is not the install's, from a stat; empty when it is, or when it is not there.
std::string sizeProblem(const std::string& root, const InstallManifest& manifest, const std::string& path) {
    struct stat info {};
    if (::stat((root + path).c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? ""
                                                   : "cannot be read: " + std::string(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file";
    }
    return manifest.sizeMismatch(path, static_cast<std::uint64_t>(info.st_size));
}

} // namespace

std::string assetFilesProblem(const std::string& root, const std::vector<std::string>& folders,
                              const std::vector<std::string>& names, std::vector<std::string>& found) {
    // Start-up's search paths end with the asset root itself.
    std::vector<std::string> places;
    for (const std::string& folder : folders) {
        places.push_back(folder + "/");
    }
    places.emplace_back();
    for (const std::string& name : names) {
        bool there = false;
        for (auto place = places.begin(); place != places.end() && !there; ++place) {
            if (std::string problem = fileProblem(root, *place + name, there); !problem.empty()) {
                return problem;
            }
            if (there) {
                found.push_back(*place + name);
            }
        }
        if (!there) {
            return name + " is in none of its folders (" + joined(folders) + ")";
        }
    }
    return {};
}

std::string installProblem(const std::string& root, const std::vector<std::string>& readWhole) {
    std::string error;
    const std::optional<InstallManifest> manifest = InstallManifest::read(root, error);
    const std::string list = std::string(InstallManifest::kFileName) + ", the list of its files,";
    if (!manifest) {
        return list + (error.empty() ? " is missing" : " cannot be used: " + error);
    }
    for (const auto& [path, entry] : manifest->entries()) {
        if (std::string why = sizeProblem(root, *manifest, path); !why.empty()) {
            return path + " " + why;
        }
    }
    for (const std::string& path : readWhole) {
        if (std::string why = manifest->fileMismatch(path, root + path); !why.empty()) {
            return path + " " + why;
        }
    }
    return {};
}

// The title page's files where start-up will find them, each read whole against the install's list, and
// the size of every other file the list names.
std::string gameAssetsProblem(const FileUtilsLinux& files, int frameWidth, int frameHeight) {
    if (std::string problem = files.assetRootProblem(); !problem.empty()) {
        return problem;
    }
    const ResolutionChoice choice =
        chooseResolution(static_cast<float>(frameWidth), static_cast<float>(frameHeight));
    std::vector<std::string> found;
    const std::string missing =
        assetFilesProblem(files.getAssetRoot(), searchPathsFor(choice), firstScreenFiles(), found);
    if (!missing.empty()) {
        return files.assetsProblem(missing);
    }
    const std::string damaged = installProblem(files.getAssetRoot(), found);
    return damaged.empty() ? damaged : files.damagedAssetsProblem(damaged);
}

} // namespace kovra
