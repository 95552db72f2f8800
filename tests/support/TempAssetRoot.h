// A temporary folder that stands in as the asset root for the life of the object.
#pragma once

#include "engine/platform/FileUtils.h"
#include "engine/platform/InstallManifest.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kovra::test {

// Makes a folder under the system's temporary one, points KOVRA_ASSETS at it and rebuilds
// FileUtils so it is found; on destruction the previous KOVRA_ASSETS comes back and the folder
// goes. path() is empty when the folder could not be made.
class TempAssetRoot {
public:
    explicit TempAssetRoot(const std::string& prefix) {
        std::string folder = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(folder.data()) == nullptr) {
            return;
        }
        _path = folder + "/";
        if (const char* assets = ::getenv("KOVRA_ASSETS")) {
            _previousAssets = assets;
        }
        ::setenv("KOVRA_ASSETS", _path.c_str(), 1);
        FileUtils::destroyInstance();
        FileUtils::getInstance();
    }

    ~TempAssetRoot() {
        if (_path.empty()) {
            return;
        }
        FileUtils::destroyInstance();
        if (_previousAssets) {
            ::setenv("KOVRA_ASSETS", _previousAssets->c_str(), 1);
        } else {
            ::unsetenv("KOVRA_ASSETS");
        }
        std::filesystem::remove_all(_path);
    }

    TempAssetRoot(const TempAssetRoot&) = delete;
    TempAssetRoot& operator=(const TempAssetRoot&) = delete;

    // Ends in "/".
    const std::string& path() const { return _path; }
    std::string fullPath(const std::string& relative) const { return _path + relative; }

    // Writes the file, making its folders, and drops FileUtils' cached look-ups so it is seen.
    void write(const std::string& relative, const std::string& contents) const {
        const std::filesystem::path file = fullPath(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // Writes the install's list of the files (written before), as they are now, and builds the file layer
    // again so that it reads the list: each of them is then one of the game's own.
    void listInInstall(const std::vector<std::string>& relatives) const {
        InstallManifest manifest;
        for (const std::string& relative : relatives) {
            std::ifstream file(fullPath(relative), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(file), {}};
            manifest.add(relative, bytes.data(), bytes.size());
        }
        std::ofstream(fullPath(std::string(InstallManifest::kFileName)), std::ios::binary) << manifest.text();
        FileUtils::destroyInstance();
        FileUtils::getInstance();
    }

private:
    std::string _path;
    std::optional<std::string> _previousAssets;
};

} // namespace kovra::test
