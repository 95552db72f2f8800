// FileUtilsLinux: folders from the environment, and lookups under the asset root through stat.
#include "engine/platform/FileUtilsLinux.h"

#include "engine/core/Log.h"
#include "engine/core/UserHome.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kovra {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string folderPath(std::string path) {
    return path.empty() || path.back() == '/' ? path : path + '/';
}

// Relative folders are taken against the working directory now, so later changes of it do not move them.
std::string absoluteFolder(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return folderPath(path);
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return "";
    }
    return folderPath(std::string(cwd) + "/" + path);
}

// The folder as the system names it, so that a root given as "../assets", "D/hd/.." or a link to D is
// D; where it cannot be resolved (it is missing), its path normalised as written.
std::string resolvedFolder(const std::string& folder) {
    if (folder.empty()) {
        return folder;
    }
    char resolved[PATH_MAX];
    return folderPath(::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved)
                                                                      : FileUtils::normalisedPath(folder));
}

std::string executableFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.find_last_of('/') + 1);
}

std::string homeFolder() {
    return folderPath(userHome());
}

bool isFromRoot(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

// $KOVRA_HOME/<own>/ when set; else the XDG folder (only an absolute one counts) or its default
// under the home folder, with "kovra/" inside; empty when there is no home folder to put it under, or
// KOVRA_HOME is relative and there is no working folder to take it from.
std::string userFolder(const char* kovraSubfolder, const char* xdgVariable, const char* xdgDefault) {
    const std::string kovraHome = environment("KOVRA_HOME");
    if (!kovraHome.empty()) {
        const std::string home = absoluteFolder(kovraHome);
        return home.empty() ? home : home + kovraSubfolder;
    }
    const std::string xdg = environment(xdgVariable);
    if (isFromRoot(xdg)) {
        return folderPath(xdg) + "kovra/";
    }
    const std::string home = homeFolder();
    return home.empty() ? home : home + xdgDefault + "kovra/";
}

// Whether a user folder is found under the home folder: neither KOVRA_HOME nor both XDG folders set it.
bool foldersUnderTheHome() {
    return environment("KOVRA_HOME").empty() &&
           (!isFromRoot(environment("XDG_DATA_HOME")) || !isFromRoot(environment("XDG_CACHE_HOME")));
}

// The words for a setting of a folder that is relative while the working folder it would be taken from
// is gone (removed after the program was started in it).
std::string relativeWithoutWorkingFolder(const char* variable, const std::string& value) {
    return std::string(variable) + "=" + value +
           " is relative, and the working folder to take it from is gone; set " + variable +
           " to the folder from the root (/...)";
}

// Creates the folder and its missing parents; the system's reason the first one that was missing
// could not be made (0 when none failed), for the caller that says why there is no folder.
int ensureFolder(const std::string& path) {
    int failure = 0;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (::mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST && failure == 0) {
            failure = errno;
        }
    }
    return failure;
}

// Whether the folder being read has an entry besides "." and "..".
bool holdsAnything(DIR* entries) {
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            return true;
        }
    }
    return false;
}

// Why the asset folder cannot hold the assets ("it is not a folder"); empty when it holds something.
std::string whyNoAssetsIn(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return errno == ENOENT ? "there is no such folder"
                               : std::string("it cannot be read: ") + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "it is not a folder";
    }
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) {
        return std::string("it cannot be read: ") + std::strerror(errno);
    }
    const bool empty = !holdsAnything(entries);
    ::closedir(entries);
    return empty ? "it is empty" : "";
}

bool exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

} // namespace

FileUtilsLinux::FileUtilsLinux()
    : _writablePath(userFolder("data/", "XDG_DATA_HOME", ".local/share/")),
      _cachesPath(userFolder("cache/", "XDG_CACHE_HOME", ".cache/")) {
    // Never a home taken against the working folder: the password file's is, when it has one.
    if (const std::string refused = homeVariableRefusal(); foldersUnderTheHome() && !refused.empty()) {
        const std::string home = userHome();
        if (!home.empty()) {
            log("%s; the home in the password file, %s, is taken", refused.c_str(), home.c_str());
        }
    }
    const std::string assets = environment("KOVRA_ASSETS");
    if (!assets.empty()) {
        _assetRoot = resolvedFolder(absoluteFolder(assets));
        _assetRootNamed = true;
        return;
    }
    const std::string folder = executableFolder();
    _assetRoot = folder.empty() ? "" : resolvedFolder(folder + "assets/");
}

std::string FileUtilsLinux::assetRootProblem() const {
    if (_assetRoot.empty() && _assetRootNamed) {
        return relativeWithoutWorkingFolder("KOVRA_ASSETS", environment("KOVRA_ASSETS"));
    }
    if (_assetRoot.empty()) {
        return "cannot find its own folder to look for its assets beside it: set KOVRA_ASSETS=DIR to the "
               "assets folder the build wrote beside the program";
    }
    const std::string why = whyNoAssetsIn(assetFolder());
    return why.empty() ? why : assetsProblem(why);
}

std::string FileUtilsLinux::assetFolder() const {
    return _assetRoot.size() > 1 ? _assetRoot.substr(0, _assetRoot.size() - 1) : _assetRoot;
}

std::string FileUtilsLinux::assetsProblem(const std::string& why) const {
    const std::string folder = assetFolder();
    if (_assetRootNamed) {
        return "no assets in " + folder + " (KOVRA_ASSETS): " + why +
               "; set KOVRA_ASSETS to the assets folder the build wrote beside the program";
    }
    return "no assets in " + folder + ", beside the program: " + why +
           "; copy the assets folder the build wrote there, or set KOVRA_ASSETS=DIR to it";
}

std::string FileUtilsLinux::damagedAssetsProblem(const std::string& why) const {
    const std::string folder = assetFolder();
    return "the assets in " + folder + (_assetRootNamed ? " (KOVRA_ASSETS)" : ", beside the program,") +
           " are damaged: " + why + "; write them again with the build's tools/assetgen/assetgen " + folder +
           ", or copy a whole assets folder there";
}

// A home that is no folder would keep nothing of a whole evening's play, and one in a folder other users
// share would mix their saves: the program stops instead.
std::string FileUtilsLinux::homeProblem() const {
    const std::string named = environment("KOVRA_HOME");
    if ((_writablePath.empty() || _cachesPath.empty()) && !named.empty()) {
        return relativeWithoutWorkingFolder("KOVRA_HOME", named);
    }
    if (_writablePath.empty() || _cachesPath.empty()) {
        return "there is no home folder to keep the game's files in (" + noUserHomeReason() +
               "); set KOVRA_HOME=DIR to a folder of the game's own";
    }
    const std::string folder = _writablePath;
    const int makeError = ensureFolder(folder);
    struct stat info {};
    const bool found = ::stat(folder.c_str(), &info) == 0;
    if (found && S_ISDIR(info.st_mode)) {
        return {};
    }
    const std::string why = found ? "it is not a folder" : std::strerror(makeError != 0 ? makeError : errno);
    if (named.empty()) {
        return "its home " + folder + " cannot be made: " + why +
               "; set KOVRA_HOME=DIR to a folder of its own";
    }
    if (::stat(named.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        return "KOVRA_HOME=" + named +
               " is not a folder; set it to a folder for the game's home (made when missing)";
    }
    return "KOVRA_HOME=" + named + ": its home " + folder + " cannot be made: " + why;
}

std::string FileUtilsLinux::getWritablePath() const {
    ensureFolder(_writablePath);
    return _writablePath;
}

std::string FileUtilsLinux::getCachesPath() const {
    ensureFolder(_cachesPath);
    return _cachesPath;
}

std::string FileUtilsLinux::underAssetRoot(const std::string& path) const {
    if (isAbsolutePath(path)) {
        return path;
    }
    return _assetRoot.empty() ? "" : _assetRoot + path;
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filename) const {
    return !filename.empty() && exists(underAssetRoot(filename));
}

bool FileUtilsLinux::isDirectoryExistInternal(const std::string& dirPath) const {
    const std::string path = underAssetRoot(dirPath);
    return !path.empty() && FileUtils::isDirectoryExistInternal(path);
}

std::optional<std::string> FileUtilsLinux::nameUnderAssetRoot(const std::string& path) const {
    const std::string normalised = normalisedPath(path);
    if (_assetRoot.empty() || normalised.size() <= _assetRoot.size() || !normalised.starts_with(_assetRoot)) {
        return std::nullopt;
    }
    return normalised.substr(_assetRoot.size());
}

bool FileUtilsLinux::isUnderAssetRoot(const std::string& path) const {
    return nameUnderAssetRoot(path).has_value();
}

// A root without a list (one a test makes) has nothing to compare with; a list that cannot be used is
// refused at the program's start, before anything is read.
const std::optional<InstallManifest>& FileUtilsLinux::manifest() const {
    std::call_once(_manifestRead, [this] {
        std::string error;
        _manifest = InstallManifest::read(_assetRoot, error);
    });
    return _manifest;
}

std::string FileUtilsLinux::installMismatch(const std::string& path, const unsigned char* bytes,
                                            std::size_t size) const {
    const std::optional<std::string> name = nameUnderAssetRoot(path);
    return name && manifest() ? manifest()->mismatch(*name, bytes, size) : std::string();
}

std::optional<std::string> FileUtilsLinux::listedName(const std::string& path) const {
    std::optional<std::string> name = nameUnderAssetRoot(path);
    return name && manifest() && manifest()->entries().contains(*name) ? name : std::nullopt;
}

bool FileUtilsLinux::isListedInInstall(const std::string& path) const {
    return listedName(path).has_value();
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    const std::string path = underAssetRoot(folderPath(directory) + filename);
    if (const std::optional<std::string> listed = listedName(path)) {
        return _assetRoot + *listed;
    }
    return exists(path) ? path : std::string();
}

} // namespace kovra
