// A diagnostic: every frame it logs which UI element is waiting for a mesh rebuild, and on which
// canvas, so a label or picture that changes every frame (and costs a rebuild each time) shows up
// in the log. It only reads the UI's queues. Owned by its object; main thread only.
#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Graphic;
}

class GraphicRebuildScript : public engine::Component {
protected:
    void Awake() override;
    void LateUpdate() override;

private:
    const std::vector<engine::Ref<engine::Graphic>>* m_LayoutRebuildQueue = nullptr;
    const std::vector<engine::Ref<engine::Graphic>>* m_GraphicRebuildQueue = nullptr;
};
