// The skeleton data every skeleton node of the game is built from.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kovra {
struct skAtlas;
struct skSkeletonData;
} // namespace kovra

// Reads each skeleton file once, on its first request, and keeps the data until the cache goes; nodes
// built from it share it and never own it. A file that cannot be read is remembered as null and not
// read again. Every file is read with the one atlas that holds all skeletons of the game, parsed
// once (again on the next miss while it cannot be read). Main thread only.
class SkeletonCache {
public:
    using Entry = std::pair<std::string, kovra::skSkeletonData*>;

    explicit SkeletonCache(std::string atlasFile);
    // Disposes every data, then the atlas they point into.
    ~SkeletonCache();
    SkeletonCache(const SkeletonCache&) = delete;
    SkeletonCache& operator=(const SkeletonCache&) = delete;

    // The data of the file named exactly so; null (logged once, when first asked) when the file is
    // missing or does not parse, or the atlas cannot be read.
    kovra::skSkeletonData* get(const std::string& file);
    // Every file asked for so far, in order of first request.
    const std::vector<Entry>& entries() const { return _entries; }

private:
    kovra::skSkeletonData* read(const std::string& file);
    // Null, logged, while the atlas cannot be read.
    kovra::skAtlas* atlas(const std::string& forFile);

    std::string _atlasFile;
    kovra::skAtlas* _atlas = nullptr; // owned
    std::vector<Entry> _entries;      // data owned
};
