/*
 * Slides a too-wide label left and right between two limits worked out from its width. Start
 * remembers the label's position and has Judge run again when the geometry changes. Judge decides
 * whether the label moves and how far, and Update shifts it and turns it round at the limits.
 */
#include "game/mainui/ComMarquee.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

ENGINE_COMPONENT(ComMarquee);

void ComMarquee::Configure(const engine::Props& p) {
    padding = p.Float("padding", padding);
    speed = p.Float("speed", speed);
    Index = p.Int("Index", Index);
    graphicPath_ = p.String("graphic", graphicPath_);
}

void ComMarquee::Start() {
    graphic = FindChild<engine::Text>(graphicPath_);
    dir = {-1, 0};
    // Taken before the first Judge, which may write this position back.
    oriPos = graphic->rectTransform()->anchoredPosition();
    listener_ =
        engine::CanvasUpdateRegistry::AddGeometryListener(graphic, [this](engine::Graphic*) { Judge(); });
    Judge();
}

void ComMarquee::OnDestroy() {
    // The listener captured a raw this, so it must not outlive the component.
    if (listener_) engine::CanvasUpdateRegistry::RemoveGeometryListener(listener_);
    listener_ = 0;
}

void ComMarquee::Judge() {
    auto* box = dynamic_cast<engine::RectTransform*>(transform());
    const float boxWidth = box ? box->size().x : 0;
    const float textWidth = graphic->preferredWidth();
    if (textWidth < boxWidth) {
        needMove = false;
        graphic->rectTransform()->SetAnchoredPosition(oriPos);
    } else {
        needMove = true;
    }
    maxDelta = textWidth - boxWidth;
}

void ComMarquee::Update() {
    if (!needMove) return;
    engine::RectTransform* rt = graphic->rectTransform();
    engine::Vec2 pos = rt->anchoredPosition();
    pos.x += dir.x * speed;
    pos.y += dir.y * speed;
    rt->SetAnchoredPosition(pos);
    const float pivotX = rt->pivot().x;
    // For a 500 wide text in a 300 wide box maxDelta is 200; with pivot 0.5 and padding 20 the
    // label turns at 120 and -120.
    if (pos.x >= padding + maxDelta * pivotX) {
        dir = {-1, 0};
        if (Index == 0) needMove = false;
    } else if (pos.x <= -(padding + maxDelta * (1 - pivotX))) {
        dir = {1, 0};
        // From 2, the count reaches 0 at the second left end, and the next right end stops the
        // label.
        --Index;
    }
}
