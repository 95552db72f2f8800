// Posing with the engine's runtime and drawing each region attachment as an affine-mapped image.
#include "tools/assetgen/SkeletonPoser.h"

#include "tools/assetgen/Painter.h"

#include "engine/core/Log.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonEngineHooks.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/Slot.h"

#include <algorithm>
#include <array>

namespace kovra::assetgen {
namespace {

// This hook is used while the atlas loads. When the PNG cannot be read it returns early, leaving
// the page's size and rendererObject unset. draw later skips regions on such a page.
void createPageBitmap(skAtlasPage* page, const char* path) {
    Bitmap bitmap = loadPngBitmap(path);
    if (bitmap.empty()) {
        return;
    }
    page->width = bitmap.width();
    page->height = bitmap.height();
    page->rendererObject = new Bitmap(std::move(bitmap));
}

void disposePageBitmap(skAtlasPage* page) {
    // The Bitmap was created with new in createPageBitmap, so the cast here matches that
    // allocation.
    delete static_cast<Bitmap*>(page->rendererObject);
    page->rendererObject = nullptr;
}

// The affine map that takes three source points onto three target points.
Affine mapping(const std::array<Point, 3>& from, const std::array<Point, 3>& to) {
    // The two source edge vectors from from[0] form a basis. A zero determinant means the three
    // points lie on one line, and then the all-zero map is returned.
    const float ax = from[1].x - from[0].x;
    const float ay = from[1].y - from[0].y;
    const float bx = from[2].x - from[0].x;
    const float by = from[2].y - from[0].y;
    const float determinant = ax * by - bx * ay;
    if (determinant == 0.0f) {
        return {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    }
    // Inverse of the source basis, then the target basis.
    const float ia = by / determinant;
    const float ib = -ay / determinant;
    const float ic = -bx / determinant;
    const float id = ax / determinant;
    const float ux = to[1].x - to[0].x;
    const float uy = to[1].y - to[0].y;
    const float vx = to[2].x - to[0].x;
    const float vy = to[2].y - to[0].y;
    // The linear part is the target basis times the inverse source basis. For example, mapping
    // (0,0), (1,0), (0,1) onto (2,3), (4,3), (2,5) gives a determinant of 1, coefficients 2, 0, 0,
    // 2 and then an offset of (2, 3).
    Affine m{ux * ia + vx * ib, uy * ia + vy * ib, ux * ic + vx * id, uy * ic + vy * id, 0.0f, 0.0f};
    // The offset is chosen so that from[0] lands exactly on to[0].
    const Point origin = m.apply(from[0]);
    m.tx = to[0].x - origin.x;
    m.ty = to[0].y - origin.y;
    return m;
}

struct PoseExtent {
    // The bounds start inverted so the first corner sets all four. If no region is found they stay
    // inverted, and load then uses side 1 and centre (0, 0).
    float left = 1e30f;
    float bottom = 1e30f;
    float right = -1e30f;
    float top = -1e30f;
};

} // namespace

SkeletonPoser::SkeletonPoser(const std::string& atlasPath, std::string jsonFolder)
    : _jsonFolder(std::move(jsonFolder)) {
    // The atlas must load its pages through the Bitmap hooks. The earlier hooks are put back right
    // after, so other atlas users in the process are unaffected.
    const SkeletonTextureHooks previous = setSkeletonTextureHooks({createPageBitmap, disposePageBitmap});
    _atlas = skAtlas_createFromFile(atlasPath.c_str(), nullptr);
    setSkeletonTextureHooks(previous);
    if (_atlas == nullptr) {
        log("assetgen: cannot read the atlas %s", atlasPath.c_str());
    }
}

SkeletonPoser::~SkeletonPoser() {
    unload();
    if (_atlas != nullptr) {
        // Disposal needs the same hooks as creation, so disposePageBitmap deletes the Bitmaps that
        // createPageBitmap made.
        const SkeletonTextureHooks previous = setSkeletonTextureHooks({createPageBitmap, disposePageBitmap});
        skAtlas_dispose(_atlas);
        setSkeletonTextureHooks(previous);
    }
}

void SkeletonPoser::unload() {
    if (_skeleton != nullptr) {
        skSkeleton_dispose(_skeleton);
        _skeleton = nullptr;
    }
    if (_data != nullptr) {
        skSkeletonData_dispose(_data);
        _data = nullptr;
    }
}

bool SkeletonPoser::load(const std::string& file) {
    // Any earlier skeleton is dropped first, so a failed load leaves the poser empty rather than
    // holding the old skeleton.
    unload();
    if (_atlas == nullptr) {
        return false;
    }
    skSkeletonJson* json = skSkeletonJson_create(_atlas);
    const std::string path = _jsonFolder + "/" + file;
    _data = skSkeletonJson_readSkeletonDataFile(json, path.c_str());
    if (_data == nullptr) {
        log("assetgen: cannot read the skeleton %s: %s", path.c_str(),
            json->error != nullptr ? json->error : "");
    }
    skSkeletonJson_dispose(json);
    if (_data == nullptr) {
        return false;
    }
    _skeleton = skSkeleton_create(_data);
    // An empty animation name gives the set-up pose. The framing below is measured on that pose,
    // so animated frames share one scale and centre.
    pose({}, 0.0f);
    PoseExtent extent;
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const skSlot* slot = _skeleton->drawOrder[i];
        if (slot->attachment == nullptr || slot->attachment->type != SK_ATTACHMENT_REGION) {
            continue;
        }
        float vertices[8];
        skRegionAttachment_computeWorldVertices(reinterpret_cast<skRegionAttachment*>(slot->attachment),
                                                slot->bone, vertices);
        for (int corner = 0; corner < 4; ++corner) {
            extent.left = std::min(extent.left, vertices[corner * 2]);
            extent.right = std::max(extent.right, vertices[corner * 2]);
            extent.bottom = std::min(extent.bottom, vertices[corner * 2 + 1]);
            extent.top = std::max(extent.top, vertices[corner * 2 + 1]);
        }
    }
    // The larger side of the set-up bounds, at least 1, fills 55% of the picture. A pose 200 units
    // wide gives _scale = 0.00275, which is 0.704 pixels per unit at size 256.
    const float side = std::max({extent.right - extent.left, extent.top - extent.bottom, 1.0f});
    _scale = 0.55f / side;
    _centreX = (extent.left + extent.right) * 0.5f;
    _centreY = (extent.bottom + extent.top) * 0.5f;
    return true;
}

std::vector<std::string> SkeletonPoser::animationNames() const {
    std::vector<std::string> names;
    // The _data check inside the loop condition gives an empty list when nothing is loaded.
    for (int i = 0; _data != nullptr && i < _data->animationsCount; ++i) {
        names.emplace_back(_data->animations[i]->name);
    }
    return names;
}

float SkeletonPoser::duration(const std::string& animation) const {
    const skAnimation* found =
        _data == nullptr ? nullptr : skSkeletonData_findAnimation(_data, animation.c_str());
    return found == nullptr ? 0.0f : found->duration;
}

void SkeletonPoser::pose(const std::string& animation, float time) {
    // Keys are relative to the set-up pose, so the reset keeps one call's pose from stacking on
    // the last. This needs a loaded skeleton.
    skSkeleton_setToSetupPose(_skeleton);
    if (const skAnimation* found =
            animation.empty() ? nullptr : skSkeletonData_findAnimation(_data, animation.c_str())) {
        skAnimation_apply(found, _skeleton, -1.0f, time, 0, nullptr);
    }
    skSkeleton_updateWorldTransform(_skeleton);
}

const Bitmap& SkeletonPoser::regionImage(const skAtlasRegion* region) {
    // Crops are cached per atlas region. The regions belong to the atlas, which lives until the
    // destructor, so the pointer keys stay valid between loads.
    auto found = _regions.find(region);
    if (found == _regions.end()) {
        const auto* page = static_cast<const Bitmap*>(region->page->rendererObject);
        found = _regions.emplace(region, page->cropped(region->x, region->y, region->width, region->height))
                    .first;
    }
    return found->second;
}

Bitmap SkeletonPoser::draw(const std::string& animation, float time, int size) {
    // Without a skeleton the picture is returned as constructed.
    Bitmap picture(size, size);
    if (_skeleton == nullptr) {
        return picture;
    }
    pose(animation, time);
    Painter painter(picture);
    // The map scales by _scale·size, flips y, and moves the pose centre to the picture centre.
    // With size 256, scale 0.704 and centre (10, 50), x maps by 0.704·x + 120.96.
    const float scale = _scale * static_cast<float>(size);
    // Skeleton space has y up; the picture's goes down.
    const Affine toPicture{
        scale, 0.0f, 0.0f, -scale, size * 0.5f - _centreX * scale, size * 0.5f + _centreY * scale};
    // Slots are drawn in draw order, so later slots cover earlier ones.
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const skSlot* slot = _skeleton->drawOrder[i];
        if (slot->attachment == nullptr || slot->attachment->type != SK_ATTACHMENT_REGION) {
            continue;
        }
        const auto* attachment = reinterpret_cast<const skRegionAttachment*>(slot->attachment);
        const auto* region = static_cast<const skAtlasRegion*>(attachment->rendererObject);
        if (region == nullptr || region->page->rendererObject == nullptr) {
            continue;
        }
        float vertices[8];
        skRegionAttachment_computeWorldVertices(attachment, slot->bone, vertices);
        std::array<Point, 3> source;
        std::array<Point, 3> target;
        // Three corners fix an affine map. The uvs scaled by the page size, minus the region's
        // origin, give pixel positions inside the cropped region image. These are matched with the
        // same corners' world positions.
        for (int corner = 0; corner < 3; ++corner) {
            source[static_cast<std::size_t>(corner)] = {
                attachment->uvs[corner * 2] * region->page->width - region->x,
                attachment->uvs[corner * 2 + 1] * region->page->height - region->y};
            target[static_cast<std::size_t>(corner)] = {vertices[corner * 2], vertices[corner * 2 + 1]};
        }
        painter.save();
        painter.transform(toPicture.after(mapping(source, target)));
        // The opacity is the slot's alpha times the attachment's alpha.
        painter.drawBitmap(regionImage(region), 0.0f, 0.0f, slot->a * attachment->a);
        painter.restore();
    }
    return picture;
}

} // namespace kovra::assetgen
