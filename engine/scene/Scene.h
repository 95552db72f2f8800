// The scene: the root of the tree that the director runs, rendered once per camera.
#pragma once

#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace kovra {

class BaseLight;
class Camera;
class EventCustom;
class LightSource;
class EventListenerCustom;
class PhysicsWorld;
class Renderer;

// Fills the window and owns a default camera as one of its children. Once entered it renders its
// tree once per camera that has entered it, the default camera's pass last; each pass visits the
// whole tree from the identity and then renders the renderer's queue. A change of the director's
// projection re-initialises the default camera. Main thread only.
class Scene : public Node {
public:
    // An autoreleased scene of the window's size, or null.
    static Scene* create();

    // Cameras still registered are told that the scene is gone; the physics world is deleted.
    ~Scene() override;
    bool init() override;
    std::string getDescription() const override;
    Scene* getScene() const override;

    // Then steps the physics world when it steps itself.
    void update(float delta) override;

    // One pass per registered camera: those with another flag than the default one in order of
    // entering, then the last camera with the default flag. A callee may add or remove cameras; the
    // walk goes on from where the current camera stands.
    void render(Renderer* renderer);
    void onProjectionChanged(EventCustom* event);

    // The cameras that have entered this scene, in order of entering.
    const std::vector<Camera*>& getCameras() const { return _cameras; }
    // The lights in it, in order of entering; its passes hand them to the renderer.
    const std::vector<LightSource*>& getLights() const { return _lights; }
    Camera* getDefaultCamera() const { return _defaultCamera; }

    // ---- physics (no world exists in this engine; an extension brings one) ----
    // Takes the world over, deleting an earlier one; its bodies are not carried over.
    void setPhysicsWorld(PhysicsWorld* world);
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    // Adds the bodies of the node and its descendants (protected children included), each node before
    // its children; nothing without a world. Adding a child anywhere in the scene calls it.
    void addChildToPhysicsWorld(Node* child);

protected:
    Scene();

private:
    friend class Camera;    // joins and leaves the camera list
    friend class BaseLight; // joins and leaves the light list

    void addLight(BaseLight* light);
    void removeLight(BaseLight* light);

    // Pushes the camera's view-projection, visits, renders the queue, pops.
    void renderPass(Renderer* renderer, Camera* camera);

    std::vector<Camera*> _cameras;                      // not retained: each leaves when it exits
    std::vector<LightSource*> _lights;                  // the light nodes; likewise
    Camera* _defaultCamera = nullptr;                   // retained; also a child
    EventListenerCustom* _projectionListener = nullptr; // retained
    PhysicsWorld* _physicsWorld = nullptr;              // owned
};

} // namespace kovra
