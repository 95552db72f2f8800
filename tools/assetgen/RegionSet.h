// Named images drawn at master scale, and their packing onto pages for one resolution folder: the
// common ground of the sprite sheet and the skeleton atlas.
#pragma once

#include "tools/assetgen/Bitmap.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kovra::assetgen {

struct PlacedRegion {
    std::string name;
    int page = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct RegionPages {
    std::vector<Bitmap> pages;
    std::vector<PlacedRegion> regions; // in the order the regions were added
};

// Safe to add to from several threads; the packing depends only on the names, sizes and order of
// addition, so the pages come out the same every run as long as the regions are added in a fixed
// order (add from one thread per set, or sort first).
class RegionSet {
public:
    struct Entry {
        std::string name;
        Bitmap master;
    };

    // False, with a log line, for an empty bitmap or a name added before.
    bool add(const std::string& name, Bitmap master);
    bool contains(const std::string& name) const;
    std::vector<Entry> entries() const;

    // Every region scaled by the factor and packed, with `padding` clear pixels around each, onto
    // pages no larger than maxSide; each page's sides are powers of two. Null, with a log line,
    // when a region is larger than a page or more than maxPages pages are needed.
    std::optional<RegionPages> pack(float scale, int maxSide, int maxPages, int padding = 2) const;

private:
    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
};

} // namespace kovra::assetgen
