// Named master images and their shelf packing onto power-of-two pages.
#include "tools/assetgen/RegionSet.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <numeric>

namespace kovra::assetgen {
namespace {

// One region's box for packing, with the padding already added on both sides.
struct Item {
    std::size_t entry; // index into the entries
    int width;         // padded
    int height;        // padded
};

struct Placement {
    std::size_t entry;
    int x;
    int y;
};

// Returns the smallest power of two not below value, and 1 for any value up to 1. For example, 300
// becomes 512.
int nextPowerOfTwo(int value) {
    int power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

// Shelves left to right, top to bottom, tallest items first. Returns the placements of the items
// that fit within the height, in item order, and the height used.
std::pair<std::vector<Placement>, int> packShelves(const std::vector<Item>& items, int width, int maxHeight) {
    std::vector<Placement> placed;
    int shelfX = 0;
    int shelfY = 0;
    int shelfHeight = 0;
    // Items are taken strictly in order, and packing stops at the first one that does not fit. The
    // placements are therefore always a prefix of items, which pack relies on to count how many
    // went onto a page.
    for (const Item& item : items) {
        if (item.width > width) {
            break;
        }
        // An item that would cross the right edge opens a new shelf, placed below the tallest item
        // of the current shelf.
        if (shelfX + item.width > width) {
            shelfY += shelfHeight;
            shelfX = 0;
            shelfHeight = 0;
        }
        if (shelfY + item.height > maxHeight) {
            break;
        }
        placed.push_back({item.entry, shelfX, shelfY});
        shelfX += item.width;
        shelfHeight = std::max(shelfHeight, item.height);
    }
    // The height used is the last shelf's top plus its tallest item.
    return {placed, shelfY + shelfHeight};
}

// The smallest power-of-two page (by area, then width) that holds every item; nullopt when none up
// to maxSide does.
std::optional<std::pair<int, int>> smallestPage(const std::vector<Item>& items, int maxSide) {
    std::optional<std::pair<int, int>> best;
    // Each power-of-two width from 16 up is tried with maxSide as the height limit. Widths that
    // leave items over are skipped.
    for (int width = 16; width <= maxSide; width *= 2) {
        const auto [placed, height] = packShelves(items, width, maxSide);
        if (placed.size() != items.size()) {
            continue;
        }
        // The used height is rounded up to a power of two. Taking the max with 1 gives an empty
        // list a 1-pixel height.
        const int pageHeight = nextPowerOfTwo(std::max(height, 1));
        // Strict less-than keeps the narrower width when areas are equal. The products are taken
        // in long.
        if (!best || static_cast<long>(width) * pageHeight < static_cast<long>(best->first) * best->second) {
            best = std::pair{width, pageHeight};
        }
    }
    return best;
}

} // namespace

bool RegionSet::add(const std::string& name, Bitmap master) {
    // Checked before taking the lock, since it needs only the bitmap.
    if (master.empty()) {
        log("assetgen: the region %s has no pixels", name.c_str());
        return false;
    }
    std::lock_guard lock(_mutex);
    // The name scan and the push happen under one lock, so two threads cannot both add the same
    // name.
    if (std::any_of(_entries.begin(), _entries.end(),
                    [&name](const Entry& entry) { return entry.name == name; })) {
        log("assetgen: the region %s is added twice", name.c_str());
        return false;
    }
    _entries.push_back({name, std::move(master)});
    return true;
}

bool RegionSet::contains(const std::string& name) const {
    std::lock_guard lock(_mutex);
    return std::any_of(_entries.begin(), _entries.end(),
                       [&name](const Entry& entry) { return entry.name == name; });
}

std::vector<RegionSet::Entry> RegionSet::entries() const {
    std::lock_guard lock(_mutex);
    // Returns a copy, so pack works on a snapshot and does not hold the lock while scaling.
    return _entries;
}

std::optional<RegionPages> RegionSet::pack(float scale, int maxSide, int maxPages, int padding) const {
    const std::vector<Entry> all = entries();
    std::vector<Bitmap> images;
    images.reserve(all.size());
    std::vector<Item> items;
    for (std::size_t i = 0; i < all.size(); ++i) {
        images.push_back(scaled(all[i].master, scale));
        // Padding counts on both sides: a 100-pixel image with padding 2 takes 104.
        items.push_back({i, images.back().width() + 2 * padding, images.back().height() + 2 * padding});
        if (items.back().width > maxSide || items.back().height > maxSide) {
            log("assetgen: the region %s is larger than a page", all[i].name.c_str());
            return std::nullopt;
        }
    }
    // Tallest first. The sort is stable, so equal heights keep their order of addition, which
    // keeps the pages identical across runs.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& l, const Item& r) { return l.height > r.height; });

    RegionPages packed;
    packed.regions.resize(all.size());
    // Each pass fills one page. It finds the prefix that fits a maxSide square, picks the smallest
    // page that holds those items, and packs them again at that size.
    while (!items.empty()) {
        if (static_cast<int>(packed.pages.size()) == maxPages) {
            log("assetgen: the regions need more than %d pages of %d pixels", maxPages, maxSide);
            return std::nullopt;
        }
        const auto [fits, used] = packShelves(items, maxSide, maxSide);
        std::vector<Item> onPage(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(fits.size()));
        // Falls back to the full square when no power-of-two page up to maxSide holds them.
        const auto page = smallestPage(onPage, maxSide).value_or(std::pair{maxSide, maxSide});
        const auto [placements, height] = packShelves(onPage, page.first, page.second);
        Bitmap pageImage(page.first, page.second);
        for (const Placement& placement : placements) {
            const Bitmap& image = images[placement.entry];
            pageImage.draw(image, placement.x + padding, placement.y + padding);
            // Indexed by entry, so regions stay in order of addition. The position is offset by
            // the padding, and the size is the unpadded image.
            packed.regions[placement.entry] = {all[placement.entry].name,
                                               static_cast<int>(packed.pages.size()),
                                               placement.x + padding,
                                               placement.y + padding,
                                               image.width(),
                                               image.height()};
        }
        packed.pages.push_back(std::move(pageImage));
        // Drops exactly the items this page took, which are the front of the list.
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(fits.size()));
    }
    return packed;
}

} // namespace kovra::assetgen
