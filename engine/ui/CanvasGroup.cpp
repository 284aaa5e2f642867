/*
 * Answers how visible an object is and whether it takes input by walking from it up through its
 * parents at each query. No result is stored, so a changed field counts from the next query.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/anim/AnimatedAlpha.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/GameObject.h"

ENGINE_COMPONENT_AS(engine::CanvasGroup, CanvasGroup);
// Runs during static initialisation. The function hands out the address of the field itself, so a
// value written there is what AlphaAt reads next; null means the object has no group.
static const bool canvasGroupFades =
    engine::RegisterAnimatedAlpha(engine::kAlphaCanvasGroup, [](engine::GameObject& g) {
        auto* group = g.GetComponent<engine::CanvasGroup>();
        return group ? &group->alpha : nullptr;
    });

namespace engine {
namespace {

// Walks enabled groups from `object` up, stopping after one that ignores its parents.
template <class Fn>
void ForEachGroup(const GameObject* object, Fn fn) {
    for (const GameObject* g = object; g; g = g->parent()) {
        // A disabled group is passed over entirely, its ignoreParentGroups included.
        if (auto* cg = g->GetComponent<CanvasGroup>(); cg && cg->enabled()) {
            if (!fn(*cg) || cg->ignoreParentGroups) return;
        }
    }
}

}  // namespace

float CanvasGroup::AlphaAt(const GameObject* object) {
    float a = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        // Alpha 0.5 inside a parent group of 0.8 gives 0.4.
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject* object) {
    bool blocks = true;
    // The single = stores the flag and also returns it, so the walk ends at the first group that
    // says false. With no group the answer stays true.
    ForEachGroup(object, [&](const CanvasGroup& g) { return blocks = g.blocksRaycasts; });
    return blocks;
}

bool CanvasGroup::InteractableAt(const GameObject* object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { return on = g.interactable; });
    return on;
}

void CanvasGroup::Configure(const Props& p) {
    alpha = p.Float("alpha", alpha);
    interactable = p.Bool("interactable", interactable);
    blocksRaycasts = p.Bool("blocksRaycasts", blocksRaycasts);
    ignoreParentGroups = p.Bool("ignoreParentGroups", ignoreParentGroups);
}

}  // namespace engine
