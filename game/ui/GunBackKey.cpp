/*
 * Offers one back press to a chain of takers and stops at the first that accepts it. Back drops an
 * active input selection first, then OfferTo walks Canvas_High before Canvas/SafeArea, and the
 * quit layer opens when both decline. Only direct children of each root are asked.
 */
#include "game/ui/GunBackKey.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "game/ui/GunQuitLayer.h"
#include "game/ui/IBackHandler.h"

namespace {

// The children of a canvas root, topmost (drawn last) first, each asked through every handler
// it carries.
bool OfferTo(const char* root) {
    engine::GameObject* parent = engine::GameObject::Find(root);
    if (!parent) return false;
    for (int i = parent->transform()->childCount() - 1; i >= 0; --i) {
        engine::GameObject* child = parent->transform()->GetChild(i)->gameObject();
        // Hidden layers and those already marked for destruction are passed over, so the press
        // reaches the one below.
        if (!child->activeInHierarchy() || child->IsDestroyRequested()) continue;
        for (auto& c : child->components()) {
            auto* handler = dynamic_cast<IBackHandler*>(c.get());
            if (handler && c->isActiveAndEnabled() && handler->OnBack()) return true;
        }
    }
    return false;
}

}  // namespace

bool GunBackKey::Back() {
    engine::EventSystem& input = engine::EventSystem::current();
    if (input.selected() && input.selected()->activeInHierarchy()) {
        input.SetSelected(nullptr);
        return true;
    }
    for (const char* root : {"Canvas_High", "Canvas/SafeArea"})
        if (OfferTo(root)) return true;
    GunQuitLayer::Show();
    return true;
}
