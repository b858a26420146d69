// The reference host's viewport record: the scene shown (through its holder
// record), the camera and the background-picture layout.
#pragma once

#include "host/camera.h"
#include "host/ref.h"
#include "host/scene.h"
#include "plugin/records/view.h"

namespace host {

class Viewport {
public:
    // Holds a reference on the scene and the camera; background layout 0
    // (stretch).
    Viewport(Scene* scene, Camera* camera);
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    q5_VIEWPORT* Record() { return &record_; }
    Scene* GetScene() const { return scene_.get(); }
    Camera* GetCamera() const { return camera_.get(); }
    void SetScene(Scene* scene);
    void SetCamera(Camera* camera);
    // 0 stretch, 1 tile, 2 centre, | 0x80 nearest filtering; negative: the
    // scene settings' layout.
    void SetBackgroundLayout(int32_t layout) { record_.backgroundLayout = layout; }

private:
    q5_VIEWPORT record_;
    q5_SCENEHOLDER holder_;
    Ref<Scene> scene_;
    Ref<Camera> camera_;
};

} // namespace host
