#include "engine/ui/CameraImage.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/GameObject.h"
#include "engine/scene/Camera.h"

ENGINE_COMPONENT_AS(engine::CameraImage, CameraImage);

namespace engine {

Camera* CameraImage::camera() const {
    if (!camera_ && !cameraPath.empty()) {
        if (GameObject* go = GameObject::Find(cameraPath)) camera_ = Ref<Camera>(go->GetComponent<Camera>());
    }
    return camera_.get();
}

void CameraImage::Configure(const Props& p) {
    Graphic::Configure(p);
    cameraPath = p.String("camera", cameraPath);
    // A picture of a model is for looking at; the panel under it takes the touches.
    raycastTarget = p.Bool("raycastTarget", false);
}

}  // namespace engine
