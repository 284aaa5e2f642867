// Tween shortcuts for UI state: fading images, texts and canvas groups, colours, rectangle sizes
// and anchored positions. Bound to their target: they die quietly with it. See engine/anim/Tween.h.
// Main thread only.
#pragma once
#include "engine/anim/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class RectTransform;

TweenPtr DOFade(Graphic* graphic, float alpha, float duration);
TweenPtr DOFade(CanvasGroup* group, float alpha, float duration);
TweenPtr DOColor(Graphic* graphic, Color color, float duration);
TweenPtr DOSizeDelta(RectTransform* rect, Vec2 size, float duration);
TweenPtr DOAnchorPos(RectTransform* rect, Vec2 position, float duration);

}  // namespace engine
