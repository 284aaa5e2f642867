// Tells the autoplay bot what the current play looks like: the clock, the aim in UI units of the
// steering panel, the blocks ahead, the start button while the ready panel waits and, when asked
// to, the relive offer's continue button while its countdown runs. Owned by
// whoever runs the bot (the app's --autoplay, tests); reads GunGameScene::instance each call, so
// one source serves play after play. Main thread only.
#pragma once
#include "engine/autoplay/AutoplayBot.h"

class GunAutoplaySource : public engine::autoplay::IAutoplaySource {
public:
    // Take the relive offer after a death (through its rewarded ad) instead of letting it run out.
    bool acceptRelive = false;

    bool Steering() const override;
    double Clock() const override;
    float Aim() const override;
    float PointerGain() const override;
    float Tolerance() const override;
    float AimMin() const override;
    float AimMax() const override;
    engine::Rect DragArea() const override;
    void Targets(std::vector<engine::autoplay::AutoplayTarget>& out) const override;
    bool PendingTap(engine::Vec2& screen) const override;
    float HoldSpeed() const override;

    // The steering panel's x for a lateral road position (the inverse of its road mapping).
    static float MarkXForRoad(float roadX, float roadWidth, float width);
};
