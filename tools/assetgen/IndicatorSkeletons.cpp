// The grade label and the hourglass: their drawings, skeletons and animations.
#include "tools/assetgen/IndicatorSkeletons.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/Painter.h"
#include "tools/assetgen/SkeletonDef.h"
#include "tools/assetgen/UiStyle.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::assetgen {
namespace {

using ui::kBrown;
using ui::kCyan;
using ui::kGold;
using ui::kOutline;
using ui::kTan;
using ui::kWhite;

const Curve kIn = Curve::easeIn();

const SkeletonFile* findFileOfKind(SkeletonKind kind) {
    const std::vector<SkeletonFile>& files = skeletonFiles();
    const auto found = std::find_if(files.begin(), files.end(),
                                    [kind](const SkeletonFile& file) { return file.kind == kind; });
    if (found == files.end()) {
        log("assetgen: no skeleton file of an indicator kind");
        return nullptr;
    }
    return &*found;
}

bool writeDef(AssetWriter& writer, const SkeletonFile& file, const SkeletonDef& def, float width,
              float height) {
    return writer.writeText("json/" + std::string(file.file), def.toJson(width, height));
}

// A bitmap drawn with the painter's origin at `origin` (pixels), added to the atlas; the attachment
// puts that origin on its bone.
std::optional<RegionDef> addDrawn(RegionSet& atlas, const std::string& name, const std::string& path,
                                  int width, int height, Point origin,
                                  const std::function<void(Painter&)>& draw) {
    Bitmap bitmap(width, height);
    Painter painter(bitmap);
    painter.translate(origin.x, origin.y);
    draw(painter);
    if (!atlas.add(path, std::move(bitmap))) {
        return std::nullopt;
    }
    RegionDef region;
    region.name = name;
    region.path = path;
    region.width = static_cast<float>(width);
    region.height = static_cast<float>(height);
    region.x = static_cast<float>(width) * 0.5f - origin.x;
    region.y = origin.y - static_cast<float>(height) * 0.5f;
    return region;
}

// ---- Grade label --------------------------------------------------------------------------------

struct Grade {
    std::string_view animation; // also the attachment's name
    std::string_view word;
    Rgba colour;
};

constexpr std::array<Grade, 4> kGrades{{
    {"perfect", "PERFECT!", kGold},
    {"great", "GREAT!", ui::kGreen},
    {"good", "GOOD", ui::kBlue},
    {"ok", "OK", ui::kMidGrey},
}};

// Every word is drawn at one cap height on a bitmap of one height, so that one scale serves all.
constexpr float kIndicatorWordCapHeight = 64.0f;
constexpr int kWordHeight = 96;
constexpr float kWordMargin = 14.0f;
constexpr float kWordEdge = 14.0f;  // outline width, half of it outside the letters
constexpr float kWordShadow = 6.0f; // drop below the letters

constexpr float kGradeLength = 0.7f;
constexpr float kPopEnd = 0.15f;
constexpr float kFadeStart = 0.5f;
constexpr float kDrift = 36.0f;

void drawWord(Painter& p, const Path& word, const Rgba& colour) {
    p.save();
    p.translate(0.0f, kWordShadow);
    p.stroke(word, kWordEdge, kOutline);
    p.fill(word, kOutline);
    p.restore();
    p.stroke(word, kWordEdge, kOutline);
    const float half = kIndicatorWordCapHeight * 0.5f;
    p.fill(word, linearGradient({0.0f, -half}, colour.lighter(0.45f), {0.0f, half}, colour));
}

std::optional<RegionDef> addGradeWord(RegionSet& atlas, const Grade& grade) {
    const Path word =
        textCentred(grade.word, Face::Bold, kIndicatorWordCapHeight, {0.0f, -kWordShadow * 0.5f});
    const int width = static_cast<int>(std::ceil(word.bounds().width() + 2.0f * kWordMargin));
    return addDrawn(atlas, std::string(grade.animation), "tag/" + std::string(grade.animation), width,
                    kWordHeight, {static_cast<float>(width) * 0.5f, static_cast<float>(kWordHeight) * 0.5f},
                    [&](Painter& p) { drawWord(p, word, grade.colour); });
}

// Full size at once, a pop to 1.2 and back, a drift upwards and a fade; gone at the end.
void addGradeAnimation(SkeletonDef& def, const Grade& grade) {
    AnimationDef& a = def.addAnimation(std::string(grade.animation));
    a.bone("tag").scale = {{0.0f, 1.0f, 1.0f, kOut},
                           {kPopEnd * 0.5f, 1.2f, 1.2f, kSmooth},
                           {kPopEnd, 1.0f, 1.0f, kLinear},
                           {kGradeLength, 1.0f, 1.0f, kLinear}};
    a.bone("tag").translate = {{0.0f, 0.0f, 0.0f, kOut}, {kGradeLength, 0.0f, kDrift, kLinear}};
    a.slot("tag").attachment = {{0.0f, std::string(grade.animation)}, {kGradeLength, std::nullopt}};
    a.slot("tag").color = {
        {0.0f, "ffffffff", kLinear}, {kFadeStart, "ffffffff", kIn}, {kGradeLength, "ffffff00", kLinear}};
}

bool writeScoreTag(AssetWriter& writer, RegionSet& atlas) {
    const SkeletonFile* file = findFileOfKind(SkeletonKind::ScoreTag);
    if (file == nullptr) {
        return false;
    }
    SkeletonDef def;
    def.addBone({"root", ""});
    def.addBone({"tag", "root"});
    def.addSlot({"tag", "tag", std::string(kGrades.front().animation)});
    for (const Grade& grade : kGrades) {
        const std::optional<RegionDef> region = addGradeWord(atlas, grade);
        if (!region) {
            log("assetgen: the grade word \"%.*s\" could not be added", static_cast<int>(grade.word.size()),
                grade.word.data());
            return false;
        }
        def.addRegion("tag", *region);
    }
    for (const std::string& name : requiredAnimations(*file)) {
        const auto grade = std::find_if(kGrades.begin(), kGrades.end(),
                                        [&](const Grade& entry) { return entry.animation == name; });
        if (grade == kGrades.end()) {
            log("assetgen: no grade word for the animation \"%s\"", name.c_str());
            return false;
        }
        addGradeAnimation(def, *grade);
    }
    const RegionDef& setup = def.skin().front().second.front();
    return writeDef(writer, *file, def, setup.width, setup.height);
}

// ---- Hourglass ----------------------------------------------------------------------------------
// Image space around the neck of the glass (y down); the skeleton's origin is the bottom centre.

constexpr float kBulbHeight = 82.0f; // from the neck to the end of each bulb
constexpr float kCapHeight = 18.0f;
constexpr float kCapHalfWidth = 68.0f;
constexpr int kHourglassWidth = 140;
constexpr int kHourglassHeight = 200;
constexpr float kSandFill = 0.9f; // the sand's share of the bulb, scaled about the neck
constexpr float kSandDepth = kBulbHeight * kSandFill;

constexpr float kRunEnd = 0.8f; // the sand has run through; the glass turns over until the loop ends
constexpr float kTurnEnd = 1.0f;
constexpr float kSandLeft = 0.12f; // scale of the sand at the end of its run

// The upper bulb, from the neck up: convex, so that it holds any copy of itself scaled about a
// point of its outline.
Path upperBulb() {
    return Path()
        .moveTo(5.0f, 0.0f)
        .cubicTo(8.0f, -18.0f, 46.0f, -30.0f, 46.0f, -54.0f)
        .cubicTo(46.0f, -70.0f, 42.0f, -80.0f, 36.0f, -kBulbHeight)
        .lineTo(-36.0f, -kBulbHeight)
        .cubicTo(-42.0f, -80.0f, -46.0f, -70.0f, -46.0f, -54.0f)
        .cubicTo(-46.0f, -30.0f, -8.0f, -18.0f, -5.0f, 0.0f)
        .close();
}

Path glassShape() {
    Path glass = upperBulb();
    glass.addPath(upperBulb(), Affine::scaling(1.0f, -1.0f));
    return glass;
}

void drawGlass(Painter& p) {
    p.fill(glassShape(), kCyan.lighter(0.7f).withAlpha(0.6f));
}

void drawFrame(Painter& p) {
    const float capEdge = kBulbHeight + kCapHeight;
    for (float side : {-1.0f, 1.0f}) {
        const Path post = Path().addRect(side * 56.0f - 4.0f, -kBulbHeight, 8.0f, kBulbHeight * 2.0f);
        p.stroke(post, 8.0f, kOutline);
        p.fill(post, kTan);
    }
    const Path glass = glassShape();
    p.stroke(glass, 5.0f, kOutline);
    for (float side : {-1.0f, 1.0f}) {
        p.stroke(Path().moveTo(-34.0f, side * 62.0f).quadTo(-36.0f, side * 44.0f, -24.0f, side * 30.0f), 5.0f,
                 kWhite.withAlpha(0.8f));
        const Path cap =
            Path().addRoundRect(-kCapHalfWidth + 2.0f, side > 0.0f ? kBulbHeight : 2.0f - capEdge,
                                (kCapHalfWidth - 2.0f) * 2.0f, kCapHeight - 2.0f, 6.0f);
        p.stroke(cap, 4.0f, kOutline);
        p.fill(cap, kBrown);
    }
}

void drawSand(Painter& p) {
    p.fill(upperBulb().transformed(Affine::scaling(kSandFill, kSandFill)), kGold);
}

struct HourglassRegions {
    RegionDef glass;
    RegionDef frame;
    RegionDef sand;
    RegionDef stream;
};

std::optional<HourglassRegions> addHourglassRegions(RegionSet& atlas) {
    const Point centre{kHourglassWidth * 0.5f, kHourglassHeight * 0.5f};
    const int sandWidth = 86;
    const int sandHeight = static_cast<int>(std::ceil(kSandDepth)) + 2;
    auto glass =
        addDrawn(atlas, "glass", "hourglass/glass", kHourglassWidth, kHourglassHeight, centre, drawGlass);
    auto frame =
        addDrawn(atlas, "frame", "hourglass/frame", kHourglassWidth, kHourglassHeight, centre, drawFrame);
    auto sand = addDrawn(atlas, "sand", "hourglass/sand", sandWidth, sandHeight,
                         {sandWidth * 0.5f, static_cast<float>(sandHeight) - 1.0f}, drawSand);
    auto stream = addDrawn(atlas, "stream", "hourglass/stream", 6, static_cast<int>(kSandDepth), {3.0f, 0.0f},
                           [](Painter& p) { p.fill(Path().addRect(-2.0f, 0.0f, 4.0f, kSandDepth), kGold); });
    if (!glass || !frame || !sand || !stream) {
        log("assetgen: the hourglass regions could not be added");
        return std::nullopt;
    }
    return HourglassRegions{*glass, *frame, *sand, *stream};
}

// Sand runs from the upper bulb into the lower one, then the glass turns over; the turned glass
// looks exactly like the start, so the loop has no seam.
void addHourglassAnimation(SkeletonDef& def, const std::string& name) {
    AnimationDef& a = def.addAnimation(name);
    a.bone("sand top").scale = {{0.0f, 1.0f, 1.0f, kLinear}, {kRunEnd, kSandLeft, kSandLeft, kLinear}};
    a.bone("sand bottom").scale = {{0.0f, kSandLeft, kSandLeft, kLinear}, {kRunEnd, 1.0f, 1.0f, kLinear}};
    a.slot("sand top").attachment = {{0.0f, "sand"}, {kRunEnd, std::nullopt}};
    a.slot("sand bottom").attachment = {{0.0f, std::nullopt}, {0.06f, "sand"}};
    a.slot("stream").attachment = {{0.0f, "stream"}, {kRunEnd - 0.02f, std::nullopt}};
    a.bone("glass").rotate = {{0.0f, 0.0f, kLinear},
                              {kRunEnd, 0.0f, kIn},
                              {(kRunEnd + kTurnEnd) * 0.5f, 90.0f, kOut},
                              {kTurnEnd, 180.0f, kLinear}};
}

bool writeHourglass(AssetWriter& writer, RegionSet& atlas) {
    const SkeletonFile* file = findFileOfKind(SkeletonKind::Hourglass);
    const std::optional<HourglassRegions> regions = addHourglassRegions(atlas);
    if (file == nullptr || !regions) {
        return false;
    }
    SkeletonDef def;
    def.addBone({"root", ""});
    def.addBone({"glass", "root", 0.0f, kHourglassHeight * 0.5f});
    def.addBone({"sand top", "glass"});
    def.addBone({"sand bottom", "glass", 0.0f, -kSandDepth});
    def.addSlot({"glass", "glass", "glass"});
    def.addRegion("glass", regions->glass);
    def.addSlot({"sand top", "sand top", "sand"});
    def.addRegion("sand top", regions->sand);
    // The same sand upside down, standing on the floor of the lower bulb.
    RegionDef fallen = regions->sand;
    fallen.x = -fallen.x;
    fallen.y = kSandDepth - fallen.y;
    fallen.rotation = 180.0f;
    def.addSlot({"sand bottom", "sand bottom", ""});
    def.addRegion("sand bottom", fallen);
    def.addSlot({"stream", "glass", "stream"});
    def.addRegion("stream", regions->stream);
    def.addSlot({"frame", "glass", "frame"});
    def.addRegion("frame", regions->frame);
    for (const std::string& name : requiredAnimations(*file)) {
        addHourglassAnimation(def, name);
    }
    return writeDef(writer, *file, def, kHourglassWidth, kHourglassHeight);
}

} // namespace

bool writeIndicatorSkeletons(AssetWriter& writer, RegionSet& atlas) {
    return writeScoreTag(writer, atlas) && writeHourglass(writer, atlas);
}

} // namespace kovra::assetgen
