#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

ENGINE_COMPONENT_AS(engine::GraphicRaycaster, GraphicRaycaster);

namespace engine {
namespace {

struct Walk {
    Vec3 point;
    Canvas* canvas;
    std::vector<RaycastResult>* out;
    int depth = 0;
};

// Depth first in draw order; a subtree whose canvas group does not block raycasts is skipped,
// as is a nested canvas that sorts on its own (it is tried by itself).
void Visit(GameObject* g, bool blocks, Walk& w) {
    if (!g->activeInHierarchy()) return;
    if (auto* cg = g->GetComponent<CanvasGroup>(); cg && cg->enabled()) {
        blocks = cg->ignoreParentGroups ? cg->blocksRaycasts : blocks && cg->blocksRaycasts;
    }
    if (auto* c = g->GetComponent<Canvas>(); c && c != w.canvas && c->overrideSorting) return;
    ++w.depth;
    if (blocks) {
        auto* gr = g->GetComponent<Graphic>();
        auto* rt = gr ? gr->rectTransform() : nullptr;
        if (gr && gr->enabled() && gr->raycastTarget && rt && gr->ContainsWorldPoint(w.point)) {
            w.out->push_back({g, gr, w.canvas, w.depth, w.point});
        }
    }
    // What a mask or a list hides is not there to be touched.
    if (RectMask2D::Clips(*g)) {
        auto* rt = dynamic_cast<RectTransform*>(g->transform());
        if (rt && !rt->ContainsWorldPoint(w.point)) return;
    }
    for (int i = 0; i < g->childCount(); ++i) Visit(g->child(i), blocks, w);
}

}  // namespace

void GraphicRaycaster::Raycast(Vec2 screenPoint, std::vector<RaycastResult>& out) const {
    auto* canvas = GetComponent<Canvas>();
    if (!canvas || !isActiveAndEnabled()) return;
    const size_t first = out.size();
    Walk w{canvas->ScreenToCanvasPoint(screenPoint), canvas, &out};
    Visit(gameObject(), CanvasGroup::BlocksRaycastsAt(gameObject()->parent()), w);
    // Every visited object has a depth of its own, so a plain sort (no scratch buffer) is exact.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](auto& a, auto& b) { return a.depth > b.depth; });
}

}  // namespace engine
