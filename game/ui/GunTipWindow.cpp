#include "game/ui/GunTipWindow.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/anim/Tween.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/language/GunLanguagesTable.h"

namespace {
// Starts in the upper part of the screen, clear of the middle where screens keep their
// countdowns (the relive's ring), and rises from there; in a window shorter than the design
// column it starts lower, so that it ends its rise inside the window.
constexpr float kStartY = 560, kRise = 200, kMargin = 10;
// Room around the text inside the pill, and the widest pill: the design column is 1080 wide in
// any window, so a longer text wraps inside this rather than running off the pill.
constexpr float kPadX = 80, kPadY = 40, kMaxWidth = 1000;

// The pill grows to its text (a longer language, a longer message), down to more lines when it
// is wider than the column allows.
void FitToText(engine::GameObject& tip, const engine::Text& txt) {
    auto* rt = tip.GetComponent<engine::RectTransform>();
    if (!rt) return;
    const engine::Vec2 base = rt->sizeDelta();
    const float textWidth = txt.preferredWidth();
    const float width = std::clamp(textWidth + kPadX, base.x, kMaxWidth);
    const float lines = std::max(1.f, std::ceil(textWidth / (width - kPadX)));
    const float height = std::max(base.y, lines * static_cast<float>(txt.fontSize) * 1.25f * txt.lineSpacing + kPadY);
    rt->SetSizeDelta({width, height});
}

float StartY(engine::GameObject& tip) {
    auto* rt = tip.GetComponent<engine::RectTransform>();
    auto* parent = tip.transform()->parent() ? dynamic_cast<engine::RectTransform*>(tip.transform()->parent()) : nullptr;
    if (!rt || !parent) return kStartY;
    const float top = parent->rect().height / 2 - rt->sizeDelta().y / 2 - kMargin;
    return std::min(kStartY, top - kRise);
}
}  // namespace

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
            engine::DestroyImmediate(tip);
            throw std::runtime_error("GunTipWindow has no child Text with a Text");
        }
        txt->text = text;
        FitToText(*tip, *txt);
        engine::Ref<engine::GameObject> alive(tip);
        engine::Vec3 to = tip->transform()->localPosition();
        to.y = StartY(*tip);
        tip->transform()->SetLocalPosition(to);
        to.y += kRise;
        engine::DOLocalMove(tip->transform(), to, 1.f)->OnComplete([alive] {
            if (alive) engine::Destroy(alive.get());
        });
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("ToastScript.show异常：") + e.what());
    }
}
