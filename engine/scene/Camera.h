// The camera: the node that supplies the view-projection matrix of one render pass of its scene.
#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Node.h"

#include <cstdint>

namespace kovra {

class Scene;

// A camera registers with its scene while it is in the running tree; the scene renders one pass per
// registered camera. Its flag is tested against each node's camera mask, so a node is drawn only in
// the passes of cameras it is meant for. The view follows the camera's node-to-world transform and
// is recomputed only when that transform changed. Main thread only.
class Camera : public Node {
public:
    // The flag of the default camera of every scene.
    static constexpr uint16_t FLAG_DEFAULT = 1;

    // An autoreleased camera set up for the director's window and projection.
    static Camera* create();
    // The camera whose pass runs; null outside Scene::render.
    static Camera* getVisitingCamera() { return _visitingCamera; }

    // Leaves the scene's camera list if it is still in one.
    ~Camera() override;

    // The director's 2D or 3D projection over its window; a custom projection, or no window yet,
    // changes nothing. Returns true.
    bool initDefault();
    // Turns the camera towards the target, up being the given direction.
    virtual void lookAt(const Vec3& target, const Vec3& up);
    // The node's move, with the transform marked dirty even when the position stays.
    void setPosition3D(const Vec3& position) override;

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    // projection × view, recomputed only after either changed.
    const Mat4& getViewProjectionMatrix() const;

    uint16_t getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(uint16_t flag) { _cameraFlag = flag; }

    // Registers with the scene above on entering, and leaves it on exiting.
    void onEnter() override;
    void onExit() override;
    Scene* getRegisteredScene() const { return _scene; }
    // Leaves the current scene's camera list and joins the new one's (once).
    void setScene(Scene* scene);

    static Camera* _visitingCamera; // set by Scene::render for the length of a pass

protected:
    Camera();

private:
    friend class Scene; // clears the link of cameras still registered when it is destroyed

    Scene* _scene = nullptr; // not retained: the camera leaves its scene before either goes
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInverse; // the node-to-world transform the view was computed from
    mutable Mat4 _viewProjection;
    mutable bool _viewProjectionDirty = true;
    uint16_t _cameraFlag = FLAG_DEFAULT;
};

} // namespace kovra
