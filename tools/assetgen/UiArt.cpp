// Gathers the drawings of every interface group, matches them to the sheet's frame table and the
// table of image files, and hands them on.
#include "tools/assetgen/UiArt.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/BackdropArt.h"
#include "tools/assetgen/HeaderIconArt.h"
#include "tools/assetgen/HudArt.h"
#include "tools/assetgen/LogoArt.h"
#include "tools/assetgen/PopupArt.h"
#include "tools/assetgen/StoreArt.h"
#include "tools/assetgen/WeaponIconArt.h"

#include "engine/core/Log.h"

#include <array>
#include <string>
#include <vector>

namespace kovra::assetgen {
namespace {

using ui::FrameArt;

// Copies the seven groups into one fresh vector on each call, popups first and weapon icons last;
// because findArt returns the first match, a name present in two groups resolves to the earlier
// group's drawing.
std::vector<FrameArt> allFrameArt() {
    std::vector<FrameArt> art;
    for (const std::vector<FrameArt>* group :
         {&popupFrameArt(), &hudFrameArt(), &logoFrameArt(), &backdropFrameArt(), &storeFrameArt(),
          &headerIconFrameArt(), &weaponIconFrameArt()}) {
        art.insert(art.end(), group->begin(), group->end());
    }
    return art;
}

// Linear search returning a pointer into the given vector, or null when no entry has the name; the
// pointer stays valid only while that vector lives.
const FrameArt* findArt(const std::vector<FrameArt>& art, std::string_view name) {
    for (const FrameArt& frame : art) {
        if (frame.name == name) {
            return &frame;
        }
    }
    return nullptr;
}

// The outfit icons are drawn with their attachments, not here.
bool isOutfitIcon(std::string_view name) {
    // True when any item of any outfit category names this frame as its icon.
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        for (const OutfitItem& item : category.items) {
            if (item.iconFrame == name) {
                return true;
            }
        }
    }
    return false;
}

// Images that are files only; the store-window pieces are files too, drawn by their frames.
constexpr std::array<FrameArt, 3> kImageArt{{
    {"HelloWorld.png", drawTouchAreaImage},
    {"bgTile.png", drawBackgroundTile},
    {"credits.png", drawCredits},
}};

// File-only images are looked up first, so they win over a frame of the same name; otherwise the
// whole frame table is rebuilt for this one lookup, and a default-constructed Bitmap comes back
// when nothing matches.
Bitmap drawImage(std::string_view name) {
    for (const FrameArt& image : kImageArt) {
        if (image.name == name) {
            return image.draw();
        }
    }
    const std::vector<FrameArt> frames = allFrameArt();
    const FrameArt* frame = findArt(frames, name);
    return frame != nullptr ? frame->draw() : Bitmap();
}

} // namespace

void addUiFrames(RegionSet& sheet) {
    const std::vector<FrameArt> art = allFrameArt();
    std::size_t drawn = 0;
    for (std::string_view name : spriteFrameNames()) {
        if (isOutfitIcon(name)) {
            continue;
        }
        const FrameArt* frame = findArt(art, name);
        if (frame == nullptr) {
            kovra::log("assetgen: no drawing for the frame %.*s", static_cast<int>(name.size()), name.data());
            continue;
        }
        sheet.add(std::string(name), frame->draw());
        ++drawn;
    }
    // When every drawing is matched to one sheet name, drawn equals art.size(); for example, 64
    // drawings and 62 drawn frames log that 2 drawings match no frame.
    if (drawn != art.size()) {
        kovra::log("assetgen: %zu interface drawings match no sheet frame", art.size() - drawn);
    }
}

bool writeUiImages(AssetWriter& writer) {
    bool written = true;
    for (const ImageFile& file : imageFiles()) {
        const std::string name(file.name);
        const Bitmap master = drawImage(file.name);
        if (master.empty()) {
            kovra::log("assetgen: no drawing for the image %s", name.c_str());
            written = false;
            continue;
        }
        if (!file.perResolution) {
            // writePng sits before the && so that a file is still attempted after an earlier
            // failure, and written stays false once any file has failed.
            written = writer.writePng("common/" + name, master) && written;
            continue;
        }
        // Each resolution gets its own copy of the master, scaled by that resolution's factor and
        // written under its folder name.
        for (const Resolution& resolution : kResolutions) {
            written = writer.writePng(std::string(resolution.folder) + "/" + name,
                                      scaled(master, resolution.scale)) &&
                      written;
        }
    }
    return written;
}

} // namespace kovra::assetgen
