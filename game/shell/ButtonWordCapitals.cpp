// The capitals of a button's word, from the generator's record and the word region as drawn.
#include "game/shell/ButtonWordCapitals.h"

#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/math/AffineTransform.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Slot.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/ShootButton.h"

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
    const std::string path = files->fullPathForFilename(std::string(kButtonWordsFile));
    if (const auto known = read.find(path); known != read.end()) {
        return known->second;
    }
    ValueMap words = path.empty() ? ValueMap{} : files->getValueMapFromFile(path);
    if (words.empty()) {
        log("ButtonWordCapitals: no record of the buttons' words in %s; their size is not known",
            std::string(kButtonWordsFile).c_str());
    }
    return read.emplace(path, std::move(words)).first->second;
}

// In skeleton units; 0 when the record has no such region, or no height for it.
float recordedCapitals(const char* regionPath) {
    const ValueMap& words = record();
    const auto entry = regionPath != nullptr ? words.find(regionPath) : words.end();
    if (entry == words.end() || entry->second.getType() != Value::Type::MAP) {
        return 0.0f;
    }
    const ValueMap& word = entry->second.asValueMap();
    const auto capitals = word.find(std::string(kButtonWordCapitalsKey));
    return capitals != word.end() ? capitals->second.asFloat() : 0.0f;
}

} // namespace

bool showsWord(const ShootButton* button) {
    return wordSlot(button) != nullptr;
}

// The region's height in skeleton units stands as tall as its side up in the world.
float wordCapitalHeight(const ShootButton* button) {
    const skSlot* slot = wordSlot(button);
    if (slot == nullptr) {
        return 0.0f;
    }
    const auto* region = reinterpret_cast<const skRegionAttachment*>(slot->attachment);
    const float capitals = recordedCapitals(region->path);
    if (capitals <= 0.0f || region->height <= 0.0f) {
        return 0.0f;
    }
    float corners[8];
    skRegionAttachment_computeWorldVertices(region, slot->bone, corners);
    const AffineTransform toWorld = button->getNodeToWorldAffineTransform();
    const Vec2 bottom =
        PointApplyAffineTransform(Vec2(corners[SK_VERTEX_X1], corners[SK_VERTEX_Y1]), toWorld);
    const Vec2 top = PointApplyAffineTransform(Vec2(corners[SK_VERTEX_X2], corners[SK_VERTEX_Y2]), toWorld);
    return capitals * bottom.distance(top) / region->height;
}

float capitalPixels(const ShootButton* button) {
    const GLView* view = Director::getInstance()->getOpenGLView();
    return view != nullptr ? wordCapitalHeight(button) * view->getScaleY() : 0.0f;
}

float readableFactor(const ShootButton* button) {
    return factorToLeastCapitals(capitalPixels(button));
}
