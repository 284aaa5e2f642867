/*
 * Compares the object's unscaled size with its parent's and sets one local scale for both axes,
 * repeating when the parent's size differs from the remembered one.
 */
#include "engine/ui/ScaleToFit.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

ENGINE_COMPONENT_AS(engine::ScaleToFit, ScaleToFit);

namespace engine {

void ScaleToFit::Fit() {
    auto* self = dynamic_cast<RectTransform*>(transform());
    auto* parent = self ? dynamic_cast<RectTransform*>(self->parent()) : nullptr;
    if (!parent) return;
    const Vec2 room = parent->size(), own = self->size();
    fittedTo_ = room;
    // An empty size cannot be divided by, so the scale stays as it was.
    if (own.x <= 0 || own.y <= 0) return;
    // A 1000 by 1200 page in 800 by 600 gets min(1, 0.8, 0.5) = 0.5.
    scale_ = std::min({1.f, room.x / own.x, room.y / own.y});
    self->SetLocalScale({scale_, scale_, 1});
}

void ScaleToFit::OnEnable() {
    Fit();
}

void ScaleToFit::LateUpdate() {
    auto* parent = dynamic_cast<RectTransform*>(transform()->parent());
    if (parent && !(parent->size() == fittedTo_)) Fit();
}

}  // namespace engine
