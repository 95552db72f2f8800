// The sizes of the words painted into the art, from the generator's record and the pictures as drawn.
#include "game/shell/ButtonWordCapitals.h"

#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/math/AffineTransform.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Slot.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/ShootButton.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

using namespace kovra;

namespace {

// The slot of the button's word while it shows the word's region; null otherwise.
const skSlot* wordSlot(const ShootButton* button) {
    const skSlot* slot = button->findSlot(std::string(kButtonWordSlot));
    const bool showsRegion =
        slot != nullptr && slot->attachment != nullptr && slot->attachment->type == SK_ATTACHMENT_REGION;
    return showsRegion ? slot : nullptr;
}

// Read once per file (another asset tree may hold another); an unreadable record is logged then.
const ValueMap& record() {
    static std::unordered_map<std::string, ValueMap> read; // by the file's full path
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(std::string(kPaintedWordsFile));
    if (const auto known = read.find(path); known != read.end()) {
        return known->second;
    }
    ValueMap words = path.empty() ? ValueMap{} : files->getValueMapFromFile(path);
    if (words.empty()) {
        log("ButtonWordCapitals: no record of the buttons' words in %s; their size is not known",
            std::string(kPaintedWordsFile).c_str());
    }
    return read.emplace(path, std::move(words)).first->second;
}

// The picture's entry; null when the record has none.
const ValueMap* entryOf(const std::string& picture) {
    const ValueMap& words = record();
    const auto entry = words.find(picture);
    return entry != words.end() && entry->second.getType() == Value::Type::MAP ? &entry->second.asValueMap()
                                                                               : nullptr;
}

float valueOf(const ValueMap& entry, std::string_view key) {
    const auto value = entry.find(std::string(key));
    return value != entry.end() ? value->second.asFloat() : 0.0f;
}

// The entry's sizes, from its units to world points up and across; none without capitals.
PaintedWordSize sizeIn(const ValueMap* entry, float up, float across) {
    if (entry == nullptr || valueOf(*entry, kPaintedWordCapitalsKey) <= 0.0f) {
        return {};
    }
    return {valueOf(*entry, kPaintedWordCapitalsKey) * up, valueOf(*entry, kPaintedWordStrokeKey) * across,
            valueOf(*entry, kPaintedWordEndRoomKey) * across};
}

// The region's corners in world points: bottom left, top left, top right, bottom right.
std::array<Vec2, 4> bandCorners(const ShootButton* button, const skSlot* slot) {
    const auto* region = reinterpret_cast<const skRegionAttachment*>(slot->attachment);
    float corners[8];
    skRegionAttachment_computeWorldVertices(region, slot->bone, corners);
    const AffineTransform toWorld = button->getNodeToWorldAffineTransform();
    const auto corner = [&](int x, int y) {
        return PointApplyAffineTransform(Vec2(corners[x], corners[y]), toWorld);
    };
    return {corner(SK_VERTEX_X1, SK_VERTEX_Y1), corner(SK_VERTEX_X2, SK_VERTEX_Y2),
            corner(SK_VERTEX_X3, SK_VERTEX_Y3), corner(SK_VERTEX_X4, SK_VERTEX_Y4)};
}

float viewPixelsPerPoint() {
    const GLView* view = Director::getInstance()->getOpenGLView();
    return view != nullptr ? view->getScaleY() : 0.0f;
}

// What makes capitals and strokes of those world sizes stand as a player reads them.
float readableFactor(const PaintedWordSize& size) {
    const float pixels = viewPixelsPerPoint();
    const float capitals = factorToLeastCapitals(size.capitals * pixels);
    const float strokes = size.stroke * pixels > 0.0f ? kLeastStrokePixels / (size.stroke * pixels) : 0.0f;
    return capitals > 0.0f ? std::max(capitals, strokes) : 0.0f;
}

} // namespace

bool showsWord(const ShootButton* button) {
    return wordSlot(button) != nullptr;
}

// The region's sides in skeleton units stand as long as its sides in the world.
PaintedWordSize wordSize(const ShootButton* button) {
    const skSlot* slot = wordSlot(button);
    if (slot == nullptr) {
        return {};
    }
    const auto* region = reinterpret_cast<const skRegionAttachment*>(slot->attachment);
    if (region->height <= 0.0f || region->width <= 0.0f || region->path == nullptr) {
        return {};
    }
    const std::array<Vec2, 4> corners = bandCorners(button, slot);
    return sizeIn(entryOf(region->path), corners[0].distance(corners[1]) / region->height,
                  corners[0].distance(corners[3]) / region->width);
}

float wordCapitalHeight(const ShootButton* button) {
    return wordSize(button).capitals;
}

std::optional<Rect> wordBand(const ShootButton* button) {
    const skSlot* slot = wordSlot(button);
    if (slot == nullptr) {
        return std::nullopt;
    }
    const std::array<Vec2, 4> corners = bandCorners(button, slot);
    Rect band(corners[0], Size::ZERO);
    for (const Vec2& corner : corners) {
        band = band.unionWithRect(Rect(corner, Size::ZERO));
    }
    return band;
}

float capitalPixels(const ShootButton* button) {
    return wordCapitalHeight(button) * viewPixelsPerPoint();
}

float readableFactor(const ShootButton* button) {
    return readableFactor(wordSize(button));
}

void growUntilWordReads(ShootButton& button, float largestScale) {
    const float factor = readableFactor(&button);
    if (factor <= 1.0f) {
        return;
    }
    button.setScale(std::min(button.getScaleX() * factor, largestScale));
    button.update(0.0f);
}

// A frame's units are its master pixels, square: the sprite's height in the world over the frame's
// recorded height gives both ways.
PaintedWordSize wordSize(const Sprite* picture, std::string_view frame) {
    const ValueMap* entry = entryOf(std::string(frame));
    const float height = entry != nullptr ? valueOf(*entry, kPaintedWordPictureHeightKey) : 0.0f;
    if (picture == nullptr || height <= 0.0f) {
        return {};
    }
    const AffineTransform toWorld = picture->getNodeToWorldAffineTransform();
    const float units = picture->getContentSize().height / height;
    return sizeIn(entry, units * std::hypot(toWorld.c, toWorld.d), units * std::hypot(toWorld.a, toWorld.b));
}

float readableFactor(const Sprite* picture, std::string_view frame) {
    return readableFactor(wordSize(picture, frame));
}
