// The skeleton-data cache: a linear table of files read once, over one shared atlas.
#include "game/shell/SkeletonCache.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"

#include <algorithm>

using namespace kovra;

// The atlas is not read here; it is read on the first cache miss.
SkeletonCache::SkeletonCache(std::string atlasFile) : _atlasFile(std::move(atlasFile)) {}

// Each data is disposed before the atlas because the data points into it.
SkeletonCache::~SkeletonCache() {
    for (const Entry& entry : _entries) {
        skSkeletonData_dispose(entry.second);
    }
    skAtlas_dispose(_atlas);
}

// Exact-name linear search. A null result is stored like any other, so a failing file is neither
// read nor logged again.
skSkeletonData* SkeletonCache::get(const std::string& file) {
    const auto found = std::find_if(_entries.begin(), _entries.end(),
                                    [&file](const Entry& entry) { return entry.first == file; });
    if (found != _entries.end()) {
        return found->second;
    }
    skSkeletonData* data = read(file);
    _entries.emplace_back(file, data);
    return data;
}

skSkeletonData* SkeletonCache::read(const std::string& file) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr || !files->isFileExist(file)) {
        // A file that FileUtils reports through isNamedAsBroken returns null without the log line.
        if (files == nullptr || !files->isNamedAsBroken(file)) {
            log("SkeletonCache: skeleton file %s not found", file.c_str());
        }
        return nullptr;
    }
    // While the atlas cannot be read, each new file retries it, and each gets null.
    skAtlas* shared = atlas(file);
    if (shared == nullptr) {
        return nullptr;
    }
    skSkeletonJson* reader = skSkeletonJson_create(shared);
    skSkeletonData* data = skSkeletonJson_readSkeletonDataFile(reader, file.c_str());
    if (data == nullptr) {
        log("SkeletonCache: skeleton file %s cannot be read: %s", file.c_str(),
            reader->error != nullptr ? reader->error : "unknown error");
    }
    // The reader's error is logged before the reader is disposed, and the reader goes in both
    // outcomes.
    skSkeletonJson_dispose(reader);
    return data;
}

skAtlas* SkeletonCache::atlas(const std::string& forFile) {
    if (_atlas != nullptr) {
        return _atlas;
    }
    // read calls this only after it has found FileUtils, so files is not null here.
    FileUtils* files = FileUtils::getInstance();
    // The page images are found beside the atlas.
    const std::string path = files->fullPathForFilename(_atlasFile);
    // A failed read leaves _atlas null, so the next miss tries again.
    _atlas = files->isFileExist(path) ? skAtlas_createFromFile(path.c_str(), nullptr) : nullptr;
    if (_atlas == nullptr) {
        log("SkeletonCache: atlas %s cannot be read; %s has no data", _atlasFile.c_str(), forFile.c_str());
    }
    return _atlas;
}
