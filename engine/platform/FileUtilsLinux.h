// FileUtilsLinux: the file layer's form on Linux — the asset root and the user's folders.
#pragma once

#include "engine/platform/FileUtils.h"
#include "engine/platform/InstallManifest.h"

#include <mutex>
#include <optional>
#include <string>

namespace kovra {

// Folders, all taken from the environment when the object is built:
//   asset root       $KOVRA_ASSETS, else the "assets" folder next to the executable
//   writable folder  $KOVRA_HOME/data/, else $XDG_DATA_HOME/kovra/, else ~/.local/share/kovra/
//   caches folder    $KOVRA_HOME/cache/, else $XDG_CACHE_HOME/kovra/, else ~/.cache/kovra/
// where ~ is $HOME when it is a folder from the root, else the user's home in the password file (said
// in a line when $HOME is set otherwise); with neither, the user's folders are empty and homeProblem says
// so. Relative values of KOVRA_ASSETS and KOVRA_HOME are taken against the working directory at that
// moment; where it is gone, assetRootProblem and homeProblem say that. The asset root is kept as the system
// names it (links followed, "." and ".." resolved), so that however it was given, every path under it is told
// apart from the rest the same way. Relative names are looked up under the asset root only.
class FileUtilsLinux : public FileUtils {
public:
    FileUtilsLinux();

    std::string getWritablePath() const override;
    std::string getCachesPath() const override;
    // Absolute and resolved, with a trailing "/"; empty when the executable's folder could not be found.
    const std::string& getAssetRoot() const { return _assetRoot; }
    // Why no assets can be found, in words that name the folder looked in and how to point the program
    // at its assets (KOVRA_ASSETS); empty when the root is a folder that holds something.
    std::string assetRootProblem() const;
    // The same words around another reason the root holds no game assets ("hd/s1.png is empty"); the
    // root is not empty.
    std::string assetsProblem(const std::string& why) const;
    // Words that name the root around a reason its files are not the ones the install wrote ("hd/s1.png
    // is 12 bytes, not the 24 the install wrote"), and say how to have them whole again.
    std::string damagedAssetsProblem(const std::string& why) const;
    // Why the writable folder is no folder and cannot be made one (KOVRA_HOME names a file, a device or a
    // FIFO; a folder on the way cannot be made, and why), or why there is none (no home folder to put it
    // under), in words that name it; empty when it is a folder, made if it was missing.
    std::string homeProblem() const;

protected:
    bool isFileExistInternal(const std::string& filename) const override;
    bool isDirectoryExistInternal(const std::string& dirPath) const override;
    bool isUnderAssetRoot(const std::string& path) const override;
    // Against the asset root's list of files (InstallManifest), read when first needed.
    std::string installMismatch(const std::string& path, const unsigned char* bytes,
                                std::size_t size) const override;
    bool isListedInInstall(const std::string& path) const override;
    // A file the install's list names is answered there or not, spelt as the list spells it.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    // The path's name under the asset root as the install's list spells its files ("hd/s1.png"); nothing
    // when the path is not under the root.
    std::optional<std::string> nameUnderAssetRoot(const std::string& path) const;
    // The same name when the install's list names it; nothing otherwise.
    std::optional<std::string> listedName(const std::string& path) const;
    // The asset root's list; none for a root without a usable one.
    const std::optional<InstallManifest>& manifest() const;
    // The path itself when absolute, else under the asset root; empty when there is no root.
    std::string underAssetRoot(const std::string& path) const;
    // The asset root as a folder is named: without its trailing "/", unless it is "/".
    std::string assetFolder() const;

    std::string _assetRoot;
    bool _assetRootNamed = false; // KOVRA_ASSETS gave it
    std::string _writablePath;
    std::string _cachesPath;
    // Files are read whole on the texture loader's thread too.
    mutable std::once_flag _manifestRead;
    mutable std::optional<InstallManifest> _manifest; // none: a root without a usable list
};

} // namespace kovra
