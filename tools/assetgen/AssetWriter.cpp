// File output of the asset generator.
#include "tools/assetgen/AssetWriter.h"

#include "tools/assetgen/Bitmap.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <filesystem>

namespace kovra::assetgen {

// Appends a trailing slash so that every full path below is just _root followed by the relative
// path; an empty root becomes "/".
AssetWriter::AssetWriter(std::string root) : _root(std::move(root)) {
    if (_root.empty() || _root.back() != '/') {
        _root += '/';
    }
}

bool AssetWriter::writeBytes(const std::string& relativePath, const std::vector<unsigned char>& bytes) {
    return writeData(relativePath, bytes.data(), bytes.size());
}

bool AssetWriter::writeText(const std::string& relativePath, std::string_view text) {
    return writeData(relativePath, text.data(), text.size());
}

// An empty encoding stops the write before any file or folder is made; only writeData and
// makeFolder set _failed.
bool AssetWriter::writePng(const std::string& relativePath, const Bitmap& bitmap) {
    const std::vector<unsigned char> png = bitmap.encodePng();
    if (png.empty()) {
        log("assetgen: cannot encode %s", relativePath.c_str());
        return false;
    }
    return writeBytes(relativePath, png);
}

// create_directories also succeeds when the folder already exists. The mutex is taken only to set
// _failed, because the filesystem call itself shares no state.
bool AssetWriter::makeFolder(const std::string& relativePath) {
    std::error_code error;
    std::filesystem::create_directories(_root + relativePath, error);
    if (error) {
        log("assetgen: cannot make the folder %s%s: %s", _root.c_str(), relativePath.c_str(),
            error.message().c_str());
        std::lock_guard lock(_mutex);
        _failed = true;
        return false;
    }
    return true;
}

bool AssetWriter::failed() const {
    std::lock_guard lock(_mutex);
    return _failed;
}

std::vector<std::string> AssetWriter::written() const {
    std::lock_guard lock(_mutex);
    return _written;
}

// The folder and file work runs outside the lock, so several threads can write at once; only the
// bookkeeping is serialised. A folder error skips the write through the short circuit and ends in
// _failed. The manifest is fed the same bytes handed to the file write.
bool AssetWriter::writeData(const std::string& relativePath, const void* data, std::size_t size) {
    const std::filesystem::path path(_root + relativePath);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        log("assetgen: cannot make the folder of %s: %s", path.c_str(), error.message().c_str());
    }
    // The engine's one way of writing a file whole.
    const bool written = !error && writeFileAtomically(path.string(), data, size);
    std::lock_guard lock(_mutex);
    if (!written) {
        _failed = true;
        return false;
    }
    _written.push_back(relativePath);
    _manifest.add(relativePath, data, size);
    return true;
}

// The text is copied under the lock and written outside it. The manifest file itself is never
// added to _written or to the manifest, and a failure here leaves _failed unchanged.
bool AssetWriter::writeManifest() {
    std::string text;
    {
        std::lock_guard lock(_mutex);
        text = _manifest.text();
    }
    return writeFileAtomically(_root + std::string(InstallManifest::kFileName), text.data(), text.size());
}

} // namespace kovra::assetgen
