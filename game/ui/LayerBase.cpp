/*
 * Keeps GunLayerManager's static records in step with a layer's life: OnEnable notes the layer as
 * current, and a Normal Close notes it as last closed and unregisters it. Configure reads the
 * modes that choose between these branches.
 */
#include "game/ui/LayerBase.h"

#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(LayerBase);

void LayerBase::OnEnable() {
    // Second and PopUp layers write neither field, so curShowLayer still names the screen beneath
    // them.
    if (mOpenMode == eLayerOpen::Child) GunLayerManager::childLayer = mLayer;
    if (mOpenMode == eLayerOpen::Normal) GunLayerManager::curShowLayer = mLayer;
}

bool LayerBase::OnBack() {
    if (mBackButton.empty()) return false;
    auto* button = TryFindChild<engine::Button>(mBackButton);
    if (button && button->IsInteractable()) button->Press();
    return true;
}

void LayerBase::Close() {
    if (mCloseMode == eLayerClose::Hide) {
        // A hidden layer stays in normalLayers and leaves curLastLayer as it was.
        gameObject()->SetActive(false);
    } else if (mCloseMode == eLayerClose::Normal) {
        GunLayerManager::curLastLayer = mLayer;
        GunLayerManager::normalLayers.erase(mLayer);
        engine::Destroy(gameObject());
    }
}

// Modes are written by name ("Child") or by value (3) in templates.
template <class E>
static E ReadMode(const engine::Props& p, const char* key, std::initializer_list<const char*> names,
                  E fallback) {
    if (!p.Has(key)) return fallback;
    std::string s;
    try {
        return static_cast<E>(p.Int(key));
    } catch (const engine::ContentError&) {
        s = p.String(key);
    }
    int i = 0;
    for (const char* n : names) {
        // The position in the list becomes the enum value, so names must follow the enum's order:
        // "Child" matches at i = 3, which is eLayerOpen::Child.
        if (s == n) return static_cast<E>(i);
        ++i;
    }
    throw engine::ContentError(p.context() + ": unknown " + key + " '" + s + "'");
}

void LayerBase::Configure(const engine::Props& p) {
    mOpenMode = ReadMode(p, "mOpenMode", {"Normal", "Second", "PopUp", "Child"}, mOpenMode);
    mCloseMode = ReadMode(p, "mCloseMode", {"Normal", "Hide"}, mCloseMode);
    mBackButton = p.String("mBackButton", mBackButton);
}
