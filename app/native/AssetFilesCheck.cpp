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
#include <optional>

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

// Why the listed file is not there with the install's size, from a stat; empty when it is.
std::string sizeProblem(const std::string& root, const InstallManifest& manifest, const std::string& path) {
    struct stat info {};
    if (::stat((root + path).c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? "is missing"
                                                   : "cannot be read: " + std::string(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file";
    }
    return manifest.sizeMismatch(path, static_cast<std::uint64_t>(info.st_size));
}

// The first file the list names that is not there with its size: a file a packager's pattern or a
// clean-up left out is named here, before another file of its name could be taken for it.
std::string listedFilesProblem(const std::string& root, const InstallManifest& manifest) {
    for (const auto& [path, entry] : manifest.entries()) {
        if (std::string why = sizeProblem(root, manifest, path); !why.empty()) {
            return path + " " + why;
        }
    }
    return {};
}

// The first of the files read through whose bytes are not the install's.
std::string readWholeProblem(const std::string& root, const InstallManifest& manifest,
                             const std::vector<std::string>& readWhole) {
    for (const std::string& path : readWhole) {
        if (std::string why = manifest.fileMismatch(path, root + path); !why.empty()) {
            return path + " " + why;
        }
    }
    return {};
}

// The places of `places` to look the name up in: the first the list names it in, where it names it in
// one, as start-up's look-up takes it; else all of them.
std::vector<std::string> placesToLook(const std::vector<std::string>& places, const std::string& name,
                                      const InstallManifest* manifest) {
    if (manifest != nullptr) {
        for (const std::string& place : places) {
            if (manifest->entries().contains(place + name)) {
                return {place};
            }
        }
    }
    return places;
}

// The title page's files (`names`) where start-up will find them, each read whole against the install's
// list, and every file the list names there with its size. A folder that holds a usable list is the
// install: a file missing from it is a damaged install, not a sign of the wrong folder.
std::string installedAssetsProblem(const FileUtilsLinux& files, const std::vector<std::string>& folders,
                                   const std::vector<std::string>& names) {
    if (std::string problem = files.assetRootProblem(); !problem.empty()) {
        return problem;
    }
    const std::string& root = files.getAssetRoot();
    std::string error;
    const std::optional<InstallManifest> manifest = InstallManifest::read(root, error);
    if (manifest) {
        if (std::string damaged = listedFilesProblem(root, *manifest); !damaged.empty()) {
            return files.damagedAssetsProblem(damaged);
        }
    }
    std::vector<std::string> found;
    const std::string missing =
        assetFilesProblem(root, folders, names, found, manifest ? &*manifest : nullptr);
    if (!missing.empty()) {
        return files.assetsProblem(missing);
    }
    if (!manifest) {
        const std::string list = std::string(InstallManifest::kFileName) + ", the list of its files,";
        return files.damagedAssetsProblem(list +
                                          (error.empty() ? " is missing" : " cannot be used: " + error));
    }
    const std::string damaged = readWholeProblem(root, *manifest, found);
    return damaged.empty() ? damaged : files.damagedAssetsProblem(damaged);
}

} // namespace

std::string assetFilesProblem(const std::string& root, const std::vector<std::string>& folders,
                              const std::vector<std::string>& names, std::vector<std::string>& found,
                              const InstallManifest* manifest) {
    // Start-up's search paths end with the asset root itself.
    std::vector<std::string> places;
    for (const std::string& folder : folders) {
        places.push_back(folder + "/");
    }
    places.emplace_back();
    for (const std::string& name : names) {
        bool there = false;
        const std::vector<std::string> candidates = placesToLook(places, name, manifest);
        for (auto place = candidates.begin(); place != candidates.end() && !there; ++place) {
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

std::string gameAssetsProblem(const FileUtilsLinux& files, int frameWidth, int frameHeight) {
    const ResolutionChoice choice =
        chooseResolution(static_cast<float>(frameWidth), static_cast<float>(frameHeight));
    return installedAssetsProblem(files, searchPathsFor(choice), firstScreenFiles());
}

std::string demoAssetsProblem(const FileUtilsLinux& files) {
    return installedAssetsProblem(files, {}, {});
}

} // namespace kovra
