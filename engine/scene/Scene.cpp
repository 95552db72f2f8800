// The scene: its default camera, its projection listener and its render passes.
#include "engine/scene/Scene.h"

#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/PhysicsHooks.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ChildWalk.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Light.h"

#include <algorithm>
#include <new>

namespace kovra {
namespace {

// Where a walk over the cameras goes on after a pass of `camera`, which stood at `index` before
// it: the pass may have added or removed cameras.
size_t indexAfter(const std::vector<Camera*>& cameras, const Camera* camera, size_t index) {
    if (index < cameras.size() && cameras[index] == camera) {
        return index + 1;
    }
    const auto found = std::find(cameras.begin(), cameras.end(), camera);
    return found != cameras.end() ? static_cast<size_t>(found - cameras.begin()) + 1 : index;
}

// Holds `next` in `slot`, letting go of what was there.
void holdCamera(Camera*& slot, Camera* next) {
    next->retain();
    if (slot != nullptr) {
        slot->release();
    }
    slot = next;
}

} // namespace

Scene* Scene::create() {
    auto* scene = new (std::nothrow) Scene();
    if (scene == nullptr) {
        return nullptr;
    }
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

Scene::Scene() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _defaultCamera = Camera::create();
    if (_defaultCamera != nullptr) {
        _defaultCamera->retain();
        addChild(_defaultCamera);
    }
    _projectionListener = getEventDispatcher()->addCustomEventListener(
        Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
    _projectionListener->retain();
}

// The node's own dispatcher is used, not the director's: a scene may outlive the director.
Scene::~Scene() {
    // Bodies still in the tree leave the world before it goes.
    removeFromPhysicsWorld();
    delete _physicsWorld;
    for (Camera* camera : _cameras) {
        camera->_scene = nullptr;
    }
    _cameras.clear();
    for (LightSource* light : _lights) {
        static_cast<BaseLight*>(light)->_scene = nullptr;
    }
    _lights.clear();
    getEventDispatcher()->removeEventListener(_projectionListener);
    _projectionListener->release();
    if (_defaultCamera != nullptr) {
        _defaultCamera->release();
    }
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    return "<Scene | tag = " + std::to_string(getTag()) + ">";
}

Scene* Scene::getScene() const {
    return const_cast<Scene*>(this);
}

void Scene::update(float delta) {
    Node::update(delta);
    if (_physicsWorld != nullptr && _physicsWorld->isAutoStep()) {
        _physicsWorld->step(delta);
    }
}

void Scene::setPhysicsWorld(PhysicsWorld* world) {
    if (world != _physicsWorld) {
        delete _physicsWorld;
        _physicsWorld = world;
    }
}

void Scene::addChildToPhysicsWorld(Node* child) {
    if (_physicsWorld == nullptr || child == nullptr) {
        return;
    }
    if (PhysicsBody* body = child->getPhysicsBody()) {
        _physicsWorld->addBody(body);
    }
    forEachChildAndPart(*child, [this](Node* descendant) { addChildToPhysicsWorld(descendant); });
}

void Scene::onProjectionChanged(EventCustom*) {
    if (_defaultCamera != nullptr) {
        _defaultCamera->initDefault();
    }
}

// Each camera is held during its pass and the remembered default camera until its own, since a
// pass may remove cameras from the tree.
void Scene::render(Renderer* renderer) {
    retain();
    renderer->setLights(&_lights);
    Camera* defaultPass = nullptr;
    for (size_t i = 0; i < _cameras.size();) {
        Camera* camera = _cameras[i];
        camera->retain();
        Camera::_visitingCamera = camera;
        if (camera->getCameraFlag() == Camera::FLAG_DEFAULT) {
            holdCamera(defaultPass, camera);
        } else {
            renderPass(renderer, camera);
        }
        i = indexAfter(_cameras, camera, i);
        camera->release();
    }
    if (defaultPass != nullptr) {
        Camera::_visitingCamera = defaultPass;
        renderPass(renderer, defaultPass);
        defaultPass->release();
    }
    Camera::_visitingCamera = nullptr;
    renderer->setLights(nullptr);
    release();
}

void Scene::addLight(BaseLight* light) {
    if (std::find(_lights.begin(), _lights.end(), light) == _lights.end()) {
        _lights.push_back(light);
    }
}

void Scene::removeLight(BaseLight* light) {
    std::erase(_lights, static_cast<LightSource*>(light));
}

// The renderer culls only in the default camera's pass: other cameras see other parts of the world.
void Scene::renderPass(Renderer* renderer, Camera* camera) {
    MatrixStack& stack = MatrixStack::shared();
    stack.push(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    stack.load(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
    renderer->setCullingEnabled(camera == _defaultCamera);
    visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    renderer->setCullingEnabled(true);
    stack.pop(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
}

} // namespace kovra
