// Where the generator's files go: one root folder, the resolution folders under it, and a record
// of every file written so that a failure anywhere fails the run, and the install can be checked.
#pragma once

#include "engine/platform/InstallManifest.h"

#include <array>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::assetgen {

class Bitmap;

// A resolution folder and the scale of its art against the master (ipadhd) art.
struct Resolution {
    std::string_view folder;
    float scale;
};

inline constexpr std::array<Resolution, 4> kResolutions{{
    {"ipadhd", 1.0f},
    {"sixplus", 0.75f},
    {"hd", 0.5f},
    {"sd", 0.25f},
}};

// Writes files under the root, making folders as needed. Safe to call from several threads.
class AssetWriter {
public:
    explicit AssetWriter(std::string root);

    const std::string& root() const { return _root; }

    // False, with a log line naming the file, when it cannot be written whole.
    bool writeBytes(const std::string& relativePath, const std::vector<unsigned char>& bytes);
    bool writeText(const std::string& relativePath, std::string_view text);
    // The bitmap as a PNG file; false, with a log line naming the file, when it cannot be encoded.
    bool writePng(const std::string& relativePath, const Bitmap& bitmap);
    bool makeFolder(const std::string& relativePath);

    // True once any write has failed.
    bool failed() const;
    // The relative paths written so far, in the order written.
    std::vector<std::string> written() const;
    // Writes the list of every file written so far, with its size and checksum as written, into the
    // root (InstallManifest::kFileName); false, with a log line, when it cannot.
    bool writeManifest();

private:
    bool writeData(const std::string& relativePath, const void* data, std::size_t size);

    std::string _root; // ends with '/'
    mutable std::mutex _mutex;
    std::vector<std::string> _written;
    InstallManifest _manifest; // of the bytes as they were written
    bool _failed = false;
};

} // namespace kovra::assetgen
