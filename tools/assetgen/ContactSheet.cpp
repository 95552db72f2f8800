// The contact sheets: grids of labelled thumbnails on a checkerboard.
#include "tools/assetgen/ContactSheet.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/Painter.h"
#include "tools/assetgen/SkeletonPoser.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace kovra::assetgen {
namespace {

namespace fs = std::filesystem;

// Square cells of 180 px, each with a 28 px label strip below it, in 10 columns, so every sheet is
// 1800 px wide.
constexpr int kCell = 180;
constexpr int kLabelHeight = 28;
constexpr int kColumns = 10;
constexpr const char* kPreviewFolder = "hd";

struct Thumbnail {
    std::string label;
    Bitmap image;
};

struct Section {
    std::string title;
    std::vector<Thumbnail> thumbnails;
};

// ---- Reading the tree --------------------------------------------------------------------------

// "{{x,y},{w,h}}"
bool readRect(const std::string& text, int (&rect)[4]) {
    // All the characters of the pattern must match, and sscanf returns 4 only when all four
    // integers are read, so "{{2,4},{100,50}}" gives {2, 4, 100, 50}.
    return std::sscanf(text.c_str(), "{{%d,%d},{%d,%d}}", &rect[0], &rect[1], &rect[2], &rect[3]) == 4;
}

// Frames of a format-2 sheet cut out of its page, in the name table's order.
std::vector<Thumbnail> sheetFrames(const fs::path& folder) {
    const std::string name(kSpriteSheetName);
    ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile((folder / (name + ".plist")).string());
    const Bitmap page = loadPngBitmap((folder / (name + ".png")).string());
    // If either the plist or the page does not load, the section is left empty instead of failing
    // the sheet.
    if (sheet.empty() || page.empty()) {
        log("assetgen: cannot read the sheet in %s", folder.c_str());
        return {};
    }
    const ValueMap& frames = sheet["frames"].asValueMap();
    std::vector<Thumbnail> thumbnails;
    // Frames follow the order of spriteFrameNames(). A name that is missing from the plist, or
    // whose rect cannot be read, is skipped without a log line.
    for (std::string_view name : spriteFrameNames()) {
        const auto found = frames.find(std::string(name));
        if (found == frames.end()) {
            continue;
        }
        int r[4] = {};
        const std::string rect = found->second.asValueMap().at("frame").asString();
        if (!readRect(rect, r)) {
            continue;
        }
        thumbnails.push_back({std::string(name), page.cropped(r[0], r[1], r[2], r[3])});
    }
    return thumbnails;
}

std::vector<Thumbnail> imagesIn(const fs::path& folder, const std::vector<std::string>& names) {
    std::vector<Thumbnail> thumbnails;
    for (const std::string& name : names) {
        // lexically_normal folds the "../common/" prefix, so those images are read from the common
        // folder beside the preview folder. Images that fail to load are skipped.
        Bitmap image = loadPngBitmap((folder / name).lexically_normal().string());
        if (!image.empty()) {
            thumbnails.push_back({name, std::move(image)});
        }
    }
    return thumbnails;
}

std::vector<std::string> pngsIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") {
            names.push_back(entry.path().filename().string());
        }
    }
    // Sorted so that the particle thumbnails keep the same order from run to run, whatever order
    // the directory lists them in.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Drawing -----------------------------------------------------------------------------------

void drawChecker(Bitmap& target) {
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            // 12 px squares of two blue-greys, chosen by the parity of the square's column plus
            // its row.
            const bool dark = ((x / 12) + (y / 12)) % 2 == 0;
            target.blend(x, y, Rgba::hex(dark ? 0x4A4F63 : 0x5A5F73), 1.0f);
        }
    }
}

void drawLabel(Painter& painter, const std::string& text, Point centre, float capHeight, float maxWidth) {
    painter.fill(textCentred(text, Face::Regular, capHeight, centre, maxWidth), Rgba::hex(0xFFFFFF));
}

int sectionHeight(const Section& section) {
    // Rows round up: 23 thumbnails make 3 rows, giving 60 + 3 × 208 = 684 px, where 60 px is the
    // title band.
    const int rows = (static_cast<int>(section.thumbnails.size()) + kColumns - 1) / kColumns;
    return 60 + rows * (kCell + kLabelHeight);
}

void drawSection(Painter& painter, const Section& section, int top) {
    drawLabel(painter, section.title, {kColumns * kCell * 0.5f, static_cast<float>(top) + 30.0f}, 22.0f,
              0.0f);
    for (std::size_t i = 0; i < section.thumbnails.size(); ++i) {
        const Thumbnail& thumbnail = section.thumbnails[i];
        const int column = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        const float left = static_cast<float>(column * kCell);
        const float cellTop = static_cast<float>(top + 60 + row * (kCell + kLabelHeight));
        // Shrinks each thumbnail so its longer side is at most 168 px (the cell less 12 px), and
        // never enlarges it. A 336 px wide frame gets 0.5.
        const float fit =
            std::min(1.0f, (kCell - 12.0f) / static_cast<float>(std::max(thumbnail.image.width(),
                                                                         thumbnail.image.height())));
        const Bitmap image = fit < 1.0f ? scaled(thumbnail.image, fit) : thumbnail.image;
        // Centred in its cell on both axes.
        painter.drawBitmap(image, left + static_cast<float>(kCell - image.width()) * 0.5f,
                           cellTop + static_cast<float>(kCell - image.height()) * 0.5f);
        // The label sits 10 px below the cell, in the label strip, and is limited to 172 px wide.
        drawLabel(painter, thumbnail.label, {left + kCell * 0.5f, cellTop + kCell + 10.0f}, 9.0f,
                  kCell - 8.0f);
    }
}

bool writeSections(const std::vector<Section>& sections, const std::string& file) {
    int height = 0;
    for (const Section& section : sections) {
        height += sectionHeight(section);
    }
    // The height is at least 1, so a sheet with no sections still gets a bitmap.
    Bitmap sheet(kColumns * kCell, std::max(height, 1));
    // The checker is drawn first, and the painter then draws the titles, thumbnails and labels
    // over it.
    drawChecker(sheet);
    Painter painter(sheet);
    int top = 0;
    for (const Section& section : sections) {
        drawSection(painter, section, top);
        top += sectionHeight(section);
    }
    const std::vector<unsigned char> png = sheet.encodePng();
    if (png.empty()) {
        log("assetgen: cannot encode the contact sheet %s", file.c_str());
        return false;
    }
    return writeFileAtomically(file, png.data(), png.size());
}

// One page per skeleton: the set-up pose, then each animation at its start, middle and end.
bool writeSkeletonPage(SkeletonPoser& poser, const SkeletonFile& file, const std::string& path) {
    if (!poser.load(std::string(file.file))) {
        return false;
    }
    Section section{std::string(file.file), {}};
    // An empty animation name at time 0 draws the set-up pose.
    section.thumbnails.push_back({"set-up pose", poser.draw({}, 0.0f, kCell)});
    for (const std::string& animation : poser.animationNames()) {
        const float duration = poser.duration(animation);
        // Three frames for each animation: a 0.5 s "shot" gives labels "shot 0.00", "shot 0.25"
        // and "shot 0.50".
        for (const float t : {0.0f, duration * 0.5f, duration}) {
            char label[160];
            std::snprintf(label, sizeof label, "%s %.2f", animation.c_str(), static_cast<double>(t));
            section.thumbnails.push_back({label, poser.draw(animation, t, kCell)});
        }
    }
    return writeSections({section}, path);
}

} // namespace

bool writeContactSheet(const std::string& assetRoot, const std::string& file) {
    const fs::path root(assetRoot);
    const fs::path preview = root / kPreviewFolder;
    std::vector<std::string> fontPages;
    for (std::string_view font : kFontNames) {
        fontPages.push_back(std::string(font) + ".png");
    }
    std::vector<std::string> images;
    for (const ImageFile& image : imageFiles()) {
        // Per-resolution images lie in the preview folder; the others are reached from it through
        // "../common/".
        images.push_back((image.perResolution ? "" : "../common/") + std::string(image.name));
    }
    std::vector<Section> sections{
        {"Sprite sheet s2 (hd)", sheetFrames(preview)},
        {"Images (hd)", imagesIn(preview, images)},
        {"Font pages (hd)", imagesIn(preview, fontPages)},
        {"Particle textures", imagesIn(root / "particles", pngsIn(root / "particles"))},
    };
    // The result is kept while the skeleton pages are written, so a failed main sheet does not
    // stop the pages.
    bool written = writeSections(sections, file);

    SkeletonPoser poser((preview / "s1.atlas").string(), (root / "json").string());
    // The sheet's path without its extension, with a suffix per skeleton: "out/sheet.png" and
    // "play.json" give "out/sheet-play.png".
    const std::string stem = fs::path(file).replace_extension().string();
    for (const SkeletonFile& skeleton : skeletonFiles()) {
        const std::string name = fs::path(std::string(skeleton.file)).stem().string();
        // The page is written before `written` is tested, so every skeleton gets its page even
        // after an earlier failure.
        written = writeSkeletonPage(poser, skeleton, stem + "-" + name + ".png") && written;
    }
    return written;
}

} // namespace kovra::assetgen
