/*
 * Answers from the object's own components whether it clips; the mask itself holds no state.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScrollList.h"

ENGINE_COMPONENT_AS(engine::RectMask2D, RectMask2D);

namespace engine {

bool RectMask2D::Clips(const GameObject& object) {
    if (auto* mask = object.GetComponent<RectMask2D>(); mask && mask->enabled()) return true;
    // A disabled mask does not settle it: an enabled list still clips.
    auto* list = object.GetComponent<ScrollList>();
    return list && list->enabled();
}

}  // namespace engine
