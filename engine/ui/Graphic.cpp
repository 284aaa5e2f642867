/*
 * Finds a graphic's canvas and effective alpha by walking up its hierarchy on request, and hands
 * rebuild requests to CanvasUpdateRegistry.
 */
#include "engine/ui/Graphic.h"

#include "engine/assets/Props.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasUpdateRegistry.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

Canvas* Graphic::canvas() const {
    return gameObject()->GetComponentInParent<Canvas>();
}

float Graphic::EffectiveAlpha() const {
    // A colour alpha of 0.5 under a group alpha of 0.5 gives 0.25.
    return color.a * CanvasGroup::AlphaAt(gameObject());
}

void Graphic::SetVerticesDirty() {
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetLayoutDirty() {
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
}

void Graphic::Configure(const Props& p) {
    // The current value is the fallback, so an absent property changes nothing.
    color = p.GetColor("color", color);
    raycastTarget = p.Bool("raycastTarget", raycastTarget);
}

}  // namespace engine
