/*
 * Puts a copy of the tip template on the high canvas, fills in its text and hands it to a tween
 * that lifts it and then destroys it. Each problem found on the way is thrown inside ShowText and
 * caught there as a log line, so a tip that cannot be shown does not interrupt its caller.
 */
#include "game/ui/GunTipWindow.h"

#include <stdexcept>

#include "engine/anim/Tween.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/language/GunLanguagesTable.h"

void GunTipWindow::Show(const std::string& text) {
    ShowText(GunLanguagesTable::Instance()->Name(text));
}

void GunTipWindow::ShowText(const std::string& text) {
    try {
        if (!s_canvas) {
            engine::GameObject* high = engine::GameObject::Find("Canvas_High");
            if (!high) throw std::runtime_error("no Canvas_High to show the tip on");
            s_canvas = engine::Ref<engine::Transform>(high->transform());
        }
        auto tmpl = engine::Resources::LoadTemplate("Prefabs/Layers/GunTipWindow");
        if (!tmpl) throw std::runtime_error("no template Prefabs/Layers/GunTipWindow");
        engine::GameObject* tip = engine::Instantiate(tmpl, s_canvas.get());
        if (!tip) throw std::runtime_error("Prefabs/Layers/GunTipWindow could not be created");
        engine::Transform* label = tip->transform()->Find("Text");
        auto* txt = label ? label->gameObject()->GetComponent<engine::Text>() : nullptr;
        if (!txt) {
            // Removed before the throw, since no tween exists yet that would take the tip off the
            // canvas.
            engine::DestroyImmediate(tip);
            throw std::runtime_error("GunTipWindow has no child Text with a Text");
        }
        txt->text = text;
        // The callback runs a second later, when the tip may already be gone, so it holds a Ref
        // and tests it.
        engine::Ref<engine::GameObject> alive(tip);
        engine::DOLocalMove(tip->transform(), {0, 200, 0}, 1.f)->OnComplete([alive] {
            if (alive) engine::Destroy(alive.get());
        });
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("ToastScript.show异常：") + e.what());
    }
}
