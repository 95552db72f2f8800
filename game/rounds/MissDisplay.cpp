// The miss marks.
#include "game/rounds/MissDisplay.h"

#include "engine/core/Log.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

#include <new>

using namespace kovra;

namespace {

constexpr const char* kEmptyFrame = "missHousing.png";
constexpr const char* kFilledFrame = "miss.png";
constexpr float kMarkScale = 0.7f;
// The swell multiplies the mark's current scale: at 0.7 it peaks at 0.875, then shrinks back over
// kShrinkSeconds.
constexpr float kSwell = 1.25f;
constexpr float kSwellSeconds = 0.1f;
constexpr float kShrinkSeconds = 0.25f;

} // namespace

MissDisplay* MissDisplay::create() {
    auto* display = new (std::nothrow) MissDisplay();
    // A failed init deletes the half-built node; on success, autorelease hands it to the engine's
    // pool until a parent retains it.
    if (display != nullptr && display->init()) {
        display->autorelease();
        return display;
    }
    delete display;
    return nullptr;
}

bool MissDisplay::init() {
    if (!Node::init()) {
        return false;
    }
    visibleSize = Director::getInstance()->getVisibleSize();
    for (Sprite*& mark : marks) {
        mark = Sprite::createWithSpriteFrameName(kEmptyFrame);
        // An empty sprite stands in for a missing frame, so all three slots hold a sprite that
        // later steps can use.
        if (mark == nullptr) {
            log("MissDisplay: no frame %s; the marks draw nothing", kEmptyFrame);
            mark = Sprite::create();
        }
        mark->setScale(kMarkScale);
    }
    // Measured after scaling: neighbours stand 1.25 mark widths apart around the screen's middle,
    // the row 1.5 mark heights below the top.
    const float height = marks[1]->getBoundingBox().size.height;
    const float step = 1.25f * marks[0]->getBoundingBox().size.width;
    const float y = visibleSize.height - 1.5f * height;
    marks[1]->setPosition(Vec2(visibleSize.width / 2, y));
    marks[0]->setPosition(Vec2(visibleSize.width / 2 - step, y));
    marks[2]->setPosition(Vec2(visibleSize.width / 2 + step, y));
    for (Sprite* mark : marks) {
        mark->setOpacityModifyRGB(false);
        mark->setOpacity(255);
        addChild(mark);
    }
    misses = 0;
    return true;
}

void MissDisplay::addMiss() {
    // Every call counts, but only the first three (indices 0, 1, 2) fill a mark; later ones change
    // nothing on screen.
    const int filled = misses;
    misses += 1;
    if (filled >= 0 && filled < static_cast<int>(marks.size())) {
        fillMiss(marks[static_cast<std::size_t>(filled)]);
    }
}

void MissDisplay::fillMiss(Sprite* mark) {
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(kFilledFrame)) {
        mark->setSpriteFrame(frame);
    } else {
        log("MissDisplay: no frame %s; the mark stays empty", kFilledFrame);
    }
    mark->setOpacity(255);
    // The shrink returns the mark to the scale read here.
    const float scale = mark->getScale();
    mark->runAction(Sequence::create(ScaleTo::create(kSwellSeconds, kSwell * scale),
                                     ScaleTo::create(kShrinkSeconds, scale), nullptr));
}
