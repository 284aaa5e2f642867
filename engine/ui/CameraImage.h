// A picture of what a camera sees, drawn in its own rectangle among the other widgets (a render
// texture on a panel): the gun model on the merge board, the new gun in the reward pop-up. The
// camera is named by its scene path ("camera" in the template) and should render to images only.
// The renderer does the drawing; this holds the link. Owned by its GameObject. Main thread only.
#pragma once
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Camera;

class CameraImage : public Graphic {
public:
    std::string cameraPath;
    // The camera shown, looked up by path while it is missing; null when there is none.
    Camera* camera() const;

protected:
    void Configure(const Props& props) override;

private:
    mutable Ref<Camera> camera_;
};

}  // namespace engine
