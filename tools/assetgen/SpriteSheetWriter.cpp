// Writing the packed sprite sheet (property list, format 2) and skeleton atlas (text) per folder.
#include "tools/assetgen/SpriteSheetWriter.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/PropertyList.h"

namespace kovra::assetgen {
namespace {

// A sprite sheet must fit on one page: writeSpriteSheet asks pack for at most 1 page no wider or
// taller than this.
constexpr int kSheetMaxSide = 4096;
// Skeleton atlases may spread over up to kAtlasMaxPages pages, each no larger than this side.
constexpr int kAtlasMaxSide = 2048;
constexpr int kAtlasMaxPages = 8;

// Builds the two-level brace form, e.g. rectText(0, 0, 32, 16) gives "{{0,0},{32,16}}"; the
// doubled braces in the format are the outer pair of the rectangle.
std::string rectText(int x, int y, int width, int height) {
    return StringUtils::format("{{%d,%d},{%d,%d}}", x, y, width, height);
}

std::string sizeText(int width, int height) {
    return StringUtils::format("{%d,%d}", width, height);
}

// Every frame is written unrotated and untrimmed: zero offset, a source rectangle covering the
// whole region from the origin, and a source size equal to the placed size.
ValueMap frameEntry(const PlacedRegion& region) {
    ValueMap frame;
    frame["frame"] = Value(rectText(region.x, region.y, region.width, region.height));
    frame["offset"] = Value("{0,0}");
    frame["rotated"] = Value(false);
    frame["sourceColorRect"] = Value(rectText(0, 0, region.width, region.height));
    frame["sourceSize"] = Value(sizeText(region.width, region.height));
    return frame;
}

// The first page keeps the bare name and later pages get a 1-based suffix: page 0 gives
// "base.png", page 1 gives "base_2.png", page 2 gives "base_3.png".
std::string pageName(const std::string& baseName, std::size_t page) {
    return page == 0 ? baseName + ".png" : baseName + "_" + std::to_string(page + 1) + ".png";
}

} // namespace

// Frames are keyed by region name and region.page is ignored, so every region is taken to lie on
// the single named page; the size comes from the first page and is left out when there are no
// pages.
std::string spriteSheetText(const RegionPages& packed, const std::string& pageFileName) {
    ValueMap frames;
    for (const PlacedRegion& region : packed.regions) {
        frames[region.name] = Value(frameEntry(region));
    }
    ValueMap metadata;
    metadata["format"] = Value(2);
    metadata["textureFileName"] = Value(pageFileName);
    if (!packed.pages.empty()) {
        metadata["size"] = Value(sizeText(packed.pages.front().width(), packed.pages.front().height()));
    }
    ValueMap root;
    root["frames"] = Value(std::move(frames));
    root["metadata"] = Value(std::move(metadata));
    return writePropertyList(root);
}

// A packing failure returns false at once, so folders handled earlier keep their files and later
// folders get none; write failures only clear the result.
bool writeSpriteSheet(AssetWriter& writer, const RegionSet& frames, const std::string& baseName) {
    bool written = true;
    for (const Resolution& resolution : kResolutions) {
        const std::string folder(resolution.folder);
        const auto packed = frames.pack(resolution.scale, kSheetMaxSide, 1);
        if (!packed) {
            log("assetgen: the sheet %s does not fit one page in %s", baseName.c_str(), folder.c_str());
            return false;
        }
        const std::string page = baseName + ".png";
        // The write call comes before "&& written", so it still runs after an earlier failure;
        // reversing the operands would skip every later file.
        written =
            writer.writeText(folder + "/" + baseName + ".plist", spriteSheetText(*packed, page)) && written;
        written = writer.writePng(folder + "/" + page, packed->pages.front()) && written;
    }
    return written;
}

// Each page gets a header block, and pages are separated by a blank line; regions are listed under
// the page whose index equals region.page, so the whole region list is scanned once per page.
// pageFileNames is indexed unchecked and needs an entry for every packed page.
std::string skeletonAtlasText(const RegionPages& packed, const std::vector<std::string>& pageFileNames) {
    std::string text;
    for (std::size_t page = 0; page < packed.pages.size(); ++page) {
        if (page > 0) {
            text += "\n";
        }
        text += pageFileNames[page] + "\n";
        text += StringUtils::format("size: %d,%d\n", packed.pages[page].width(), packed.pages[page].height());
        text += "format: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
        for (const PlacedRegion& region : packed.regions) {
            if (region.page != static_cast<int>(page)) {
                continue;
            }
            text += region.name + "\n";
            text += "  rotate: false\n";
            text += StringUtils::format("  xy: %d, %d\n", region.x, region.y);
            text += StringUtils::format("  size: %d, %d\n", region.width, region.height);
            // orig repeats the placed size and offset is zero because regions are not trimmed.
            text += StringUtils::format("  orig: %d, %d\n", region.width, region.height);
            text += "  offset: 0, 0\n  index: -1\n";
        }
    }
    return text;
}

// Page images are written first, under names built by pageName, and the same names are then listed
// in the atlas text, so the two always agree.
bool writeSkeletonAtlas(AssetWriter& writer, const RegionSet& regions, const std::string& baseName) {
    bool written = true;
    for (const Resolution& resolution : kResolutions) {
        const std::string folder(resolution.folder);
        const auto packed = regions.pack(resolution.scale, kAtlasMaxSide, kAtlasMaxPages);
        if (!packed) {
            log("assetgen: the atlas %s does not fit in %s", baseName.c_str(), folder.c_str());
            return false;
        }
        std::vector<std::string> pages;
        for (std::size_t page = 0; page < packed->pages.size(); ++page) {
            pages.push_back(pageName(baseName, page));
            written = writer.writePng(folder + "/" + pages.back(), packed->pages[page]) && written;
        }
        written = writer.writeText(folder + "/" + baseName + ".atlas", skeletonAtlasText(*packed, pages)) &&
                  written;
    }
    return written;
}

} // namespace kovra::assetgen
