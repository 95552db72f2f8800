// The outfit art: each item's one drawing rendered large as its store icon and at figure scale as
// its attachment region, placed by the figure's geometry.
#include "tools/assetgen/OutfitArt.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/FigureGeometry.h"
#include "tools/assetgen/OutfitDrawing.h"
#include "tools/assetgen/Shapes.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace kovra::assetgen {
namespace {

using outfit::DrawItem;
using outfit::Ink;
using outfit::ItemArt;

constexpr int kIconSide = 120;
// The longer side of an icon's drawing, in pixels; the rest is margin for the outline.
constexpr float kIconContent = 104.0f;
// The attachments' outline, in figure units: a little finer than the icons' at their usual scale.
constexpr float kFigureLine = 4.0f;
// Icons are framed on a quick rendering at this fraction of figure scale.
constexpr float kMeasureScale = 0.25f;
// The head behind the icons of things worn on it, and where its centre is in the glasses' drawings.
constexpr Rgba kFaintHead = ui::kOutline.withAlpha(0.22f);
constexpr Point kHeadFromEyes{0.0f, figure::kGlasses.y - figure::kHead.y};

// The default eyes, which the bare head wears.
const ItemArt* defaultEyes() {
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        if (category.category == OutfitCategory::Glasses && !category.items.empty()) {
            return outfit::findItem(outfit::glassesArt(), category.items.front().attachment);
        }
    }
    return nullptr;
}

void bareHead(Painter& painter, const Ink& ink) {
    painter.fill(circle(0.0f, 0.0f, figure::kHeadRadius), ui::kOutline);
    const ItemArt* eyes = defaultEyes();
    if (eyes == nullptr) {
        return;
    }
    painter.save();
    painter.translate(0.0f, figure::kHead.y - figure::kGlasses.y);
    eyes->draw(painter, {ink.line, eyes->colour});
    painter.restore();
}

// The wire body from the neck to the hips with the arms' roots, around the chest.
void bareTorso(Painter& painter, const Ink&) {
    const float neck = figure::kChest.y - figure::kNeckY;
    const float hip = figure::kChest.y - figure::kHipY;
    const float shoulder = figure::kChest.y - figure::kShoulderY;
    const float reach = figure::kTorsoWidth * 0.5f;
    Path body;
    body.moveTo(0.0f, neck).lineTo(0.0f, hip);
    body.moveTo(-reach, shoulder + reach).lineTo(0.0f, shoulder).lineTo(reach, shoulder + reach);
    painter.stroke(body, figure::kWireWidth, ui::kOutline);
    painter.fill(circle(0.0f, neck - figure::kHeadRadius * 0.6f, figure::kHeadRadius), ui::kOutline);
}

// How a category's items are drawn and shown.
struct Group {
    OutfitCategory category;
    std::span<const ItemArt> (*items)();
    int canvas;      // side of the square, in units, every drawing of the group fits in
    float headShown; // how much of a faint head, from its top, icons show the item on (0 to 1)
    Point head;      // the head's centre in the drawings' space
    DrawItem bare;   // what an icon shows when its row clears the slot
};

const std::array kGroups{
    // A hat needs only the crown it sits on; the head fades out below it.
    Group{OutfitCategory::Hats, outfit::hatArt, 400, 0.75f, {}, bareHead},
    Group{OutfitCategory::Hair, outfit::hairArt, 400, 1.0f, {}, bareHead},
    Group{OutfitCategory::Face, outfit::faceArt, 400, 1.0f, {}, bareHead},
    Group{OutfitCategory::Glasses, outfit::glassesArt, 400, 1.0f, kHeadFromEyes, bareHead},
    Group{OutfitCategory::Torso, outfit::torsoArt, 640, 0.0f, {}, bareTorso},
    Group{OutfitCategory::Shoes, outfit::shoeArt, 256, 0.0f, {}, nullptr},
};

const Group* groupOf(OutfitCategory category) {
    const auto found = std::find_if(kGroups.begin(), kGroups.end(),
                                    [category](const Group& group) { return group.category == category; });
    return found == kGroups.end() ? nullptr : &*found;
}

const OutfitCategoryInfo* categoryOfSlot(std::string_view slot) {
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        if (category.slot == slot || category.backSlot == slot) {
            return &category;
        }
    }
    return nullptr;
}

// One drawing and its colour.
struct OutfitLayer {
    DrawItem draw;
    Rgba colour;
};

// Where a drawing lies around its origin, in units, from a quick rendering at a fraction of figure
// scale on a canvas of the given side; a little generous.
Box measure(const OutfitLayer& layer, int side, std::string_view name) {
    const int pixels = static_cast<int>(std::lround(static_cast<float>(side) * kMeasureScale));
    Bitmap canvas(pixels, pixels);
    Painter painter(canvas);
    const float half = static_cast<float>(pixels) * 0.5f;
    painter.translate(half, half);
    painter.scale(kMeasureScale, kMeasureScale);
    layer.draw(painter, {kFigureLine, layer.colour});
    const Bitmap::Bounds ink = canvas.opaqueBounds();
    if (ink.x == 0 || ink.y == 0 || ink.x + ink.width == pixels || ink.y + ink.height == pixels) {
        kovra::log("outfit art: \"%.*s\" runs off its %d-unit canvas", static_cast<int>(name.size()),
                   name.data(), side);
    }
    return {(static_cast<float>(ink.x) - half) / kMeasureScale,
            (static_cast<float>(ink.y) - half) / kMeasureScale,
            (static_cast<float>(ink.x + ink.width) - half) / kMeasureScale,
            (static_cast<float>(ink.y + ink.height) - half) / kMeasureScale};
}

// A drawing at figure scale cut to its ink, and where that lies around the drawing's origin.
struct Rendered {
    Bitmap bitmap;
    Box box;
};

Rendered renderAtFigureScale(const OutfitLayer& layer, const Box& around) {
    constexpr float kMargin = 2.0f;
    const float originX = std::ceil(-around.left + kMargin);
    const float originY = std::ceil(-around.top + kMargin);
    Bitmap canvas(static_cast<int>(std::ceil(originX + around.right + kMargin)),
                  static_cast<int>(std::ceil(originY + around.bottom + kMargin)));
    Painter painter(canvas);
    painter.translate(originX, originY);
    layer.draw(painter, {kFigureLine, layer.colour});
    const Bitmap::Bounds ink = canvas.opaqueBounds();
    const Box box{static_cast<float>(ink.x) - originX, static_cast<float>(ink.y) - originY,
                  static_cast<float>(ink.x + ink.width) - originX,
                  static_cast<float>(ink.y + ink.height) - originY};
    return {canvas.cropped(ink.x, ink.y, ink.width, ink.height), box};
}

Box united(const Box& a, const Box& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The layers drawn large and centred on a transparent icon.
Bitmap renderIcon(const Group& group, const std::vector<OutfitLayer>& layers, std::string_view name) {
    std::optional<Box> box;
    for (const OutfitLayer& layer : layers) {
        const Box drawn = measure(layer, group.canvas, name);
        box = box ? united(*box, drawn) : drawn;
    }
    const float r = figure::kHeadRadius;
    const float headTop = group.head.y - r;
    const float headBottom = headTop + 2.0f * r * group.headShown;
    if (group.headShown > 0.0f) {
        const Box head{group.head.x - r - kFigureLine, headTop - kFigureLine, group.head.x + r + kFigureLine,
                       headBottom};
        box = box ? united(*box, head) : head;
    }
    Bitmap icon(kIconSide, kIconSide);
    if (!box || box->width() <= 0.0f || box->height() <= 0.0f) {
        return icon;
    }
    const float scale = kIconContent / std::max(box->width(), box->height());
    Painter painter(icon);
    painter.translate(static_cast<float>(kIconSide) * 0.5f, static_cast<float>(kIconSide) * 0.5f);
    painter.scale(scale, scale);
    painter.translate(-box->centre().x, -box->centre().y);
    if (group.headShown >= 1.0f) {
        painter.fill(circle(group.head.x, group.head.y, r), kFaintHead);
    } else if (group.headShown > 0.0f) {
        painter.fill(circle(group.head.x, group.head.y, r),
                     linearGradient({group.head.x, headBottom - 0.3f * r}, kFaintHead,
                                    {group.head.x, headBottom}, kFaintHead.withAlpha(0.0f)));
    }
    for (const OutfitLayer& layer : layers) {
        layer.draw(painter, {ui::kIconOutline / scale, layer.colour});
    }
    return icon;
}

std::optional<OutfitLayer> layerOf(const Group& group, std::string_view attachment) {
    const ItemArt* item = outfit::findItem(group.items(), attachment);
    if (item == nullptr) {
        kovra::log("outfit art: no drawing for \"%.*s\"", static_cast<int>(attachment.size()),
                   attachment.data());
        return std::nullopt;
    }
    return OutfitLayer{item->draw, item->colour};
}

// What the row's icon shows: the back piece under the front one, or the bare part.
std::vector<OutfitLayer> iconLayers(const Group& group, const OutfitItem& item) {
    std::vector<OutfitLayer> layers;
    const auto add = [&](std::string_view attachment) {
        if (std::optional<OutfitLayer> layer = layerOf(group, attachment)) {
            layers.push_back(*layer);
        }
    };
    if (!item.backAttachment.empty() && item.backAttachment != item.attachment) {
        add(item.backAttachment);
    }
    if (!item.attachment.empty()) {
        add(item.attachment);
    }
    if (layers.empty() && group.bare != nullptr) {
        layers.push_back({group.bare, ui::kOutline});
    }
    return layers;
}

} // namespace

void addOutfitIcons(RegionSet& sheet) {
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        const Group* group = groupOf(category.category);
        if (group == nullptr) {
            continue;
        }
        for (const OutfitItem& item : category.items) {
            sheet.add(std::string(item.iconFrame),
                      renderIcon(*group, iconLayers(*group, item), item.iconFrame));
        }
    }
}

std::vector<OutfitRegion> addOutfitRegions(RegionSet& atlas) {
    std::vector<OutfitRegion> regions;
    std::map<std::string_view, RegionDef> placed; // the feet share their regions
    for (const auto& [slot, attachments] : outfitAttachmentsBySlot()) {
        const OutfitCategoryInfo* category = categoryOfSlot(slot);
        const Group* group = category == nullptr ? nullptr : groupOf(category->category);
        if (group == nullptr) {
            kovra::log("outfit art: no drawings for slot \"%.*s\"", static_cast<int>(slot.size()),
                       slot.data());
            continue;
        }
        for (std::string_view attachment : attachments) {
            if (const auto shared = placed.find(attachment); shared != placed.end()) {
                regions.push_back({slot, shared->second});
                continue;
            }
            const std::optional<OutfitLayer> layer = layerOf(*group, attachment);
            if (!layer) {
                continue;
            }
            Rendered rendered = renderAtFigureScale(*layer, measure(*layer, group->canvas, attachment));
            RegionDef def;
            def.name = std::string(attachment);
            def.path = "outfit/" + def.name;
            // The drawing's origin is the anchor; skeleton space has y up.
            def.x = rendered.box.centre().x;
            def.y = -rendered.box.centre().y;
            def.width = rendered.box.width();
            def.height = rendered.box.height();
            atlas.add(def.path, std::move(rendered.bitmap));
            placed.emplace(attachment, def);
            regions.push_back({slot, def});
        }
    }
    return regions;
}

} // namespace kovra::assetgen
