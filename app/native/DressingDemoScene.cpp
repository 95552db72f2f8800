// The dressing page: the figure bare and dressed, one outfit category at a time.
#include "app/native/DressingDemoScene.h"

#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/Attachment.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/Slot.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BgLayerColor.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/EquipperNode.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <new>
#include <string>

using namespace kovra;

namespace {

// The skeleton file is looked up in the app's skeleton cache; the two fonts are the DoubleLabel's
// base and overlay layers.
constexpr const char* kFigureFile = "wirebodyPistols.json";
constexpr const char* kFont = "mainFont.fnt";
constexpr const char* kOverlayFont = "mainFontOverlay.fnt";
constexpr const char* kTitle = "DRESSING THE FIGURE";
// Ten cells fill two rows of five; both rows share the part of the window below kGridTopShare.
constexpr int kColumns = 5;
constexpr float kGridTopShare = 0.88f;       // of the window's height; the title above
constexpr float kTitleHeightShare = 0.94f;   // of the window's height
constexpr float kFigureHeightShare = 0.72f;  // of a row
constexpr float kFigureWidthShare = 0.8f;    // of a column
constexpr float kCaptionHeightShare = 0.07f; // of a row, from its bottom
constexpr float kFootHeightShare = 0.16f;    // of a row, from its bottom
constexpr float kTitleScale = 0.7f;
constexpr float kCaptionScale = 0.4f;
constexpr Color3B kTitleTint{255, 227, 64};
constexpr Color3B kTitleShade{168, 144, 1};
constexpr Color3B kCaptionTint{104, 242, 255};
constexpr Color3B kCaptionShade{1, 167, 182};

// The overlay label takes the bright tint and the label beneath it the darker shade. Null when
// creation or font setup fails, and callers then leave that label out.
DoubleLabel* makeLabel(const char* text, float scale, Color3B tint, Color3B shade) {
    DoubleLabel* label = DoubleLabel::create();
    if (label == nullptr || !label->setup(kFont, kOverlayFont)) {
        return nullptr;
    }
    label->setString(text);
    label->setScale(scale);
    label->overlayLabel->setColor(tint);
    label->setColor(shade);
    return label;
}

// Each call makes a new skeleton animation from the cached data. It is null when there is no app
// delegate or the file is not in its cache.
skel::SkeletonAnimation* makeFigure() {
    AppDelegate* app = AppDelegate::get();
    skSkeletonData* data = app != nullptr ? app->getSkeletonData(kFigureFile) : nullptr;
    return data != nullptr ? skel::SkeletonAnimation::createWithData(data) : nullptr;
}

} // namespace

// The vector is built once, on the first call. Its order fixes each cell's place in the grid, row
// by row from the top left.
const std::vector<DressingCell>& dressingCells() {
    // Outfits in EquippedItems order: shoes, glasses, face, hair, hat, torso, weapon.
    static const std::vector<DressingCell> cells{
        {"BARE", {}, {}},
        {"HAT", {0, 0, 0, 0, 4, 0, 0}, {"hat"}},
        {"HAIR", {0, 0, 0, 1, 0, 0, 0}, {"hair"}},
        {"FACE", {0, 0, 5, 0, 0, 0, 0}, {"face"}},
        {"GLASSES", {0, 1, 0, 0, 0, 0, 0}, {"glasses"}},
        {"TORSO FRONT", {0, 0, 0, 0, 0, 8, 0}, {"torso front"}},
        {"TORSO BACK", {0, 0, 0, 0, 0, 1, 0}, {"torso back"}},
        {"FRONT + BACK", {0, 0, 0, 0, 0, 10, 0}, {"torso front", "torso back"}},
        {"SHOES", {6, 0, 0, 0, 0, 0, 0}, {"left foot", "right foot"}},
        {"EVERYTHING",
         {14, 10, 17, 5, 11, 2, 0},
         {"hat", "hair", "face", "glasses", "torso front", "torso back", "left foot", "right foot"}},
    };
    return cells;
}

Scene* DressingDemoScene::createScene() {
    DressingDemoScene* page = create();
    if (page == nullptr) {
        return nullptr;
    }
    Scene* scene = Scene::create();
    scene->addChild(page);
    return scene;
}

DressingDemoScene* DressingDemoScene::create() {
    // When init fails, the page is deleted directly rather than autoreleased.
    auto* page = new (std::nothrow) DressingDemoScene();
    if (page != nullptr && page->init()) {
        page->autorelease();
        return page;
    }
    delete page;
    return nullptr;
}

bool DressingDemoScene::init() {
    AppDelegate* app = AppDelegate::get();
    // Without the app delegate there is no background and no skeleton cache to build from.
    if (!Layer::init() || app == nullptr) {
        return false;
    }
    // The background sits at z -1, behind the figures at z 0; the title and captions go at z 1,
    // above them.
    addChild(app->createTiledBgSprite(), -1);
    addChild(EquipperNode::create());
    addTitle();
    // The bare figure is only measured and is never added to the page. Its box sets the one scale
    // that every cell shares.
    skel::SkeletonAnimation* bare = makeFigure();
    if (bare == nullptr) {
        log("DressingDemoScene: no figure to dress; the page shows only its title");
        return true;
    }
    // A zero-time update poses the skeleton, so the bounding box is taken from its pose.
    bare->update(0.0f);
    const Rect bareBox = bare->getBoundingBox();
    const Size window = getContentSize();
    const float rowHeight = window.height * kGridTopShare / 2;
    const float columnWidth = window.width / kColumns;
    // In a 1136x640 window a row is 281.6 high and a column 227.2 wide. A bare box 200 wide and
    // 400 tall gives min(202.75/400, 181.76/200) = min(0.507, 0.909) = 0.507, so the height sets
    // the scale.
    const float scale = std::min(rowHeight * kFigureHeightShare / bareBox.size.height,
                                 columnWidth * kFigureWidthShare / bareBox.size.width);
    const std::vector<DressingCell>& cells = dressingCells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Scaling -minY lifts the figure so that its lowest drawn point sits on the foot line. For
        // example, minY -10 at scale 0.5 raises it by 5.
        addCell(i, cells[i], scale, -bareBox.getMinY() * scale);
    }
    return true;
}

void DressingDemoScene::addTitle() {
    if (DoubleLabel* title = makeLabel(kTitle, kTitleScale, kTitleTint, kTitleShade)) {
        // The title sits at 94% of the height, above the grid, whose top is at 88%.
        title->setPosition(getContentSize().width / 2, getContentSize().height * kTitleHeightShare);
        addChild(title, 1);
    }
}

// The figure stands on its row with its feet a little above the caption.
void DressingDemoScene::addCell(std::size_t index, const DressingCell& cell, float figureScale,
                                float figureFoot) {
    const Size window = getContentSize();
    const float rowHeight = window.height * kGridTopShare / 2;
    const float columnWidth = window.width / kColumns;
    // In a 1136x640 window, cell 7 falls in column 2 and row 1, so centreX = 2.5 * 227.2 = 568 and
    // rowBottom = 563.2 - 2 * 281.6 = 0.
    const float centreX = (static_cast<float>(index % kColumns) + 0.5f) * columnWidth;
    const float rowBottom =
        window.height * kGridTopShare - static_cast<float>(index / kColumns + 1) * rowHeight;
    if (DoubleLabel* caption = makeLabel(cell.caption, kCaptionScale, kCaptionTint, kCaptionShade)) {
        caption->setPosition(centreX, rowBottom + rowHeight * kCaptionHeightShare);
        addChild(caption, 1);
    }
    skel::SkeletonAnimation* figure = makeFigure();
    if (figure == nullptr) {
        return;
    }
    // The outfit is put on before the figure is scaled and placed.
    EquipperNode::equipAll(cell.outfit, figure);
    figure->setScale(figureScale);
    figure->setPosition(centreX, rowBottom + rowHeight * kFootHeightShare + figureFoot);
    addChild(figure);
    // Only figures that were actually made are kept, in the order their cells are added.
    _figures.push_back(figure);
}

Rect DressingDemoScene::slotBox(std::size_t cell, std::string_view slotName) const {
    // An out-of-range cell, a missing slot, or an attachment that is not a region gives an empty
    // Rect.
    const skel::SkeletonAnimation* figure = cell < _figures.size() ? _figures[cell] : nullptr;
    const skSlot* slot = figure != nullptr ? figure->findSlot(std::string(slotName)) : nullptr;
    if (slot == nullptr || slot->attachment == nullptr || slot->attachment->type != SK_ATTACHMENT_REGION) {
        return Rect();
    }
    std::array<float, 8> corners{};
    // This fills four x,y corner pairs taken through the slot's bone. convertToWorldSpace then
    // adds the node's own scale and position.
    skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(slot->attachment),
                                            slot->bone, corners.data());
    // Starting from the float extremes lets the first corner set all four bounds.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (std::size_t i = 0; i < corners.size(); i += 2) {
        const Vec2 point = figure->convertToWorldSpace(Vec2(corners[i], corners[i + 1]));
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
    }
    // The result is the axis-aligned box around the four corners, which may be rotated.
    return Rect(minX, minY, maxX - minX, maxY - minY);
}
