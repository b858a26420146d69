/*
 * Keeps the raw pointers in the viewport records in step with the references held on the scene and
 * camera; each setter changes both together, and null clears both.
 */
#include "host/viewport.h"

namespace host {

Viewport::Viewport(Scene* scene, Camera* camera) : record_{}, holder_{} {
    // Points into this same object, so the record is valid only while the viewport stays at its
    // address.
    record_.holder = &holder_;
    SetScene(scene);
    SetCamera(camera);
}

void Viewport::SetScene(Scene* scene) {
    scene_ = Ref<Scene>::Share(scene);
    holder_.scene = scene != nullptr ? scene->Record() : nullptr;
}

void Viewport::SetCamera(Camera* camera) {
    camera_ = Ref<Camera>::Share(camera);
    record_.camera = camera != nullptr ? camera->Record() : nullptr;
}

} // namespace host
