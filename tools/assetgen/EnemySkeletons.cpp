// Each enemy file: the rig of its kind and weapon, placed so that the skeleton's origin is at the
// top-left, middle-left or bottom-left of the figure as it appears, and the animations its name
// asks for.
#include "tools/assetgen/EnemySkeletons.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/EnemyAnimations.h"
#include "tools/assetgen/EnemyArt.h"
#include "tools/assetgen/EnemyRig.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <optional>
#include <string>

namespace kovra::assetgen {
namespace {

using enemy::Rig;
using enemy::Row;

// How far left of the figure's box the origin sits, in box widths (the game keeps the figure within
// [-0.1, 1] box widths of the origin).
constexpr float kOriginInset = 0.05f;

struct Extent {
    float left = FLT_MAX;
    float bottom = FLT_MAX;
    float right = -FLT_MAX;
    float top = -FLT_MAX;

    void add(Point p) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    float width() const { return right - left; }
    float height() const { return top - bottom; }
};

Affine localTransform(float x, float y, float rotation, float scaleX, float scaleY) {
    return Affine::translation(x, y).after(Affine::rotation(rotation)).after(Affine::scaling(scaleX, scaleY));
}

const RegionDef* findRegion(const SkeletonDef& def, const std::string& slot, const std::string& name) {
    for (const auto& [slotName, regions] : def.skin()) {
        if (slotName != slot) {
            continue;
        }
        for (const RegionDef& region : regions) {
            if (region.name == name) {
                return &region;
            }
        }
    }
    return nullptr;
}

// The box around every attachment shown in the set-up pose, as the game measures it.
Extent setupExtent(const SkeletonDef& def) {
    std::map<std::string, Affine> world;
    for (const BoneDef& bone : def.bones()) {
        const Affine local = localTransform(bone.x, bone.y, bone.rotation, bone.scaleX, bone.scaleY);
        world[bone.name] = bone.parent.empty() ? local : world[bone.parent].after(local);
    }
    Extent extent;
    for (const SlotDef& slot : def.slots()) {
        const RegionDef* region =
            slot.attachment.empty() ? nullptr : findRegion(def, slot.name, slot.attachment);
        if (region == nullptr) {
            continue;
        }
        const Affine toWorld = world[slot.bone].after(
            localTransform(region->x, region->y, region->rotation, region->scaleX, region->scaleY));
        const float halfWidth = region->width * 0.5f;
        const float halfHeight = region->height * 0.5f;
        for (const Point corner : {Point{-halfWidth, -halfHeight}, Point{halfWidth, -halfHeight},
                                   Point{halfWidth, halfHeight}, Point{-halfWidth, halfHeight}}) {
            extent.add(toWorld.apply(corner));
        }
    }
    return extent;
}

std::optional<Row> rowOf(std::string_view file) {
    if (file.starts_with("top")) {
        return Row::Top;
    }
    if (file.starts_with("side")) {
        return Row::Side;
    }
    if (file.starts_with("bottom")) {
        return Row::Bottom;
    }
    return std::nullopt;
}

// Where the root goes so that the origin sits on the box's left edge, at its top, middle or bottom.
Point rootOffset(const Extent& box, Row row) {
    const float x = -box.left - kOriginInset * box.width();
    switch (row) {
    case Row::Top:
        return {x, -box.top};
    case Row::Side:
        return {x, -0.5f * (box.top + box.bottom)};
    case Row::Bottom:
        return {x, -box.bottom};
    }
    return {x, 0.0f};
}

bool writeEnemy(AssetWriter& writer, const SkeletonFile& file) {
    const std::optional<Row> row = rowOf(file.file);
    if (!row) {
        kovra::log("enemy skeleton: no screen row in the name \"%.*s\"", static_cast<int>(file.file.size()),
                   file.file.data());
        return false;
    }
    const std::string_view weapon = weaponOf(file);
    const Rig rig(file.kind == SkeletonKind::Gunman ? enemy::Kind::Gunman : enemy::Kind::Thief,
                  enemy::gunInfo(weapon));
    const enemy::Pose setup = enemy::entryPose(rig);
    const Extent box = setupExtent(rig.skeleton(setup, {0.0f, 0.0f}));
    SkeletonDef def = rig.skeleton(setup, rootOffset(box, *row));
    if (!enemy::addEnemyAnimations(def, rig, *row, weapon, requiredAnimations(file))) {
        return false;
    }
    return writer.writeText("json/" + std::string(file.file), def.toJson(box.width(), box.height()));
}

} // namespace

bool writeEnemySkeletons(AssetWriter& writer, RegionSet& atlas) {
    if (!enemy::addEnemyRegions(atlas)) {
        return false;
    }
    for (const SkeletonFile& file : skeletonFiles()) {
        if (file.kind != SkeletonKind::Gunman && file.kind != SkeletonKind::Thief) {
            continue;
        }
        if (!writeEnemy(writer, file)) {
            return false;
        }
    }
    return true;
}

} // namespace kovra::assetgen
