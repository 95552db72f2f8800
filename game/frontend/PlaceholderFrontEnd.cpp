// The placeholder first scene: logo, sparks and clicks.
#include "game/frontend/PlaceholderFrontEnd.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SceneTags.h"

#include <new>

using namespace kovra;

namespace {

// The sprite sheet is loaded into the frame cache first; the logo frame is looked up from it
// afterwards.
constexpr const char* kSheet = "s2.plist";
constexpr const char* kLogoFrame = "logo.png";
constexpr const char* kSparks = "button.plist";
constexpr const char* kClick = "buttonClick";
// Example: a window 1024 by 768 puts the logo centre at (512, 460.8).
constexpr float kLogoHeightShare = 0.6f; // of the window, from the bottom

} // namespace

Scene* PlaceholderFrontEnd::createScene() {
    // The layer is made first, so no scene is created when the layer fails.
    PlaceholderFrontEnd* layer = create();
    if (layer == nullptr) {
        return nullptr;
    }
    Scene* scene = Scene::create();
    // Uses the same tag that runningFrontEnd looks under; this layer is found there but fails the
    // FrontEndScene cast.
    scene->addChild(layer, 0, kFrontEndLayerTag);
    return scene;
}

PlaceholderFrontEnd* PlaceholderFrontEnd::create() {
    auto* layer = new (std::nothrow) PlaceholderFrontEnd();
    // A failed init deletes the layer, and deleting null after a failed allocation does nothing;
    // only a built layer is handed back autoreleased.
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool PlaceholderFrontEnd::init() {
    if (!LayerColor::initWithColor(kBackground)) {
        return false;
    }
    // Runs after initWithColor, so getContentSize in addLogo already holds the layer's size.
    addLogo();
    auto* listener = EventListenerTouchOneByOne::create();
    // Touches stop at this layer and reach nothing beneath it.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        return touchBegan(touch);
    };
    // Registered on this layer with scene-graph priority, so the listener's life follows the
    // layer's.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// A sheet or frame that is missing is logged by the engine; the scene goes on without the logo.
void PlaceholderFrontEnd::addLogo() {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    Sprite* logo = Sprite::createWithSpriteFrameName(kLogoFrame);
    if (logo == nullptr) {
        return;
    }
    const Size window = getContentSize();
    logo->setPosition(Vec2(window.width / 2, window.height * kLogoHeightShare));
    addChild(logo);
}

bool PlaceholderFrontEnd::touchBegan(Touch* touch) {
    // A burst is made at each touch point and removes itself when finished, so repeated touches do
    // not leave spent emitters behind.
    if (ParticleSystemQuad* sparks = ParticleSystemQuad::create(kSparks)) {
        sparks->setPosition(touch->getLocation());
        sparks->setAutoRemoveOnFinish(true);
        addChild(sparks);
    }
    // With no app delegate, the touch still makes sparks but no sound.
    if (AppDelegate* app = AppDelegate::get()) {
        app->playSfx(kClick);
    }
    // Returning true claims the touch for this listener.
    return true;
}
