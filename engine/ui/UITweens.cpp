/*
 * Each shortcut wraps one property of its target in a getter and a setter and hands them to Bound,
 * which makes the tween and ties it to that target.
 */
#include "engine/ui/UITweens.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

template <class T, class Target>
static TweenPtr Bound(Target* target, std::function<T()> get, std::function<void(T)> set, T end, float d) {
    auto t = DOTo<T>(std::move(get), std::move(set), end, d);
    // The getter and setter hold a plain pointer, so the tween must not outlive the target.
    t->SetTarget(target);
    return t;
}

TweenPtr DOFade(Graphic* g, float alpha, float d) {
    // Only alpha is written, so colour changes made during the fade survive; DOColor writes alpha
    // too.
    return Bound<float>(
        g, [g] { return g->color.a; }, [g](float a) { g->color.a = a; }, alpha, d);
}
TweenPtr DOFade(CanvasGroup* cg, float alpha, float d) {
    return Bound<float>(
        cg, [cg] { return cg->alpha; }, [cg](float a) { cg->alpha = a; }, alpha, d);
}
TweenPtr DOColor(Graphic* g, Color c, float d) {
    return Bound<Color>(
        g, [g] { return g->color; }, [g](Color v) { g->color = v; }, c, d);
}
TweenPtr DOSizeDelta(RectTransform* r, Vec2 size, float d) {
    // The size travels as a Vec3, and xy() drops the third component on the way back.
    return Bound<Vec3>(
        r, [r] { return Vec3(r->sizeDelta()); }, [r](Vec3 v) { r->SetSizeDelta(v.xy()); }, Vec3(size), d);
}
TweenPtr DOAnchorPos(RectTransform* r, Vec2 p, float d) {
    return Bound<Vec3>(
        r, [r] { return Vec3(r->anchoredPosition()); }, [r](Vec3 v) { r->SetAnchoredPosition(v.xy()); },
        Vec3(p), d);
}

}  // namespace engine
