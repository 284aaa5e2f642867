#include "engine/autoplay/AutoplayBot.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"

namespace engine::autoplay {

ENGINE_COMPONENT(AutoplayBot);

namespace {
// Frames to wait after a tap before another: the screen needs a frame or two to react.
constexpr int kTapCooldown = 20;
// Keep the finger this far from the drag area's edges; nearer, it lifts and presses again.
constexpr float kEdgeMargin = 8;
}  // namespace

void AutoplayBot::Configure(const Props& props) {
    accuracy = props.Float("accuracy", accuracy);
    seed = static_cast<uint32_t>(props.Int("seed", static_cast<int>(seed)));
}

void AutoplayBot::OnDisable() {
    Release();
    Hold(0);
}

void AutoplayBot::Hold(float hold) {
    if (hold == held_ || !holdOutput) return;
    held_ = hold;
    holdOutput(hold);
}

// Keys: held toward the target until the aim, with what is still on its way, gets there, and
// pressed again only once it is well off (no flutter about the target). A stick: held part way,
// so the aim slows as it closes in.
void AutoplayBot::SteerByHolding(float error) {
    const float speed = source_->HoldSpeed();
    if (speed <= 0) return;
    const float frame = std::max(Time::deltaTime(), 1.f / 240);
    const float inFlight = speed * frame * holdLag;  // how far the aim goes before a release lands
    if (analogHold) {
        const float h = std::fabs(error) < 1 ? 0.f : std::clamp(error / (speed * 0.12f), -1.f, 1.f);
        Hold(std::fabs(h - held_) < 0.05f && h != 0 ? held_ : h);
        return;
    }
    const bool moving = held_ != 0 && (held_ > 0) == (error > 0);
    if (std::fabs(error) <= inFlight)
        Hold(0);
    else if (moving || std::fabs(error) > std::max(inFlight, source_->Tolerance() * 0.5f))
        Hold(error > 0 ? 1.f : -1.f);
}

void AutoplayBot::Send(char kind, Vec2 position) {
    EventSystem& events = EventSystem::current();
    if (kind == 'd')
        events.PointerDown(kPointerId, position);
    else if (kind == 'u')
        events.PointerUp(kPointerId, position);
    else
        events.PointerMove(kPointerId, position);
    if (recorder_) {
        const bool steering = source_->Steering();
        recorder_->push_back({Time::frameCount(), kind, position, steering ? source_->Clock() : -1.0,
                              steering && !targets_.empty() ? targets_.front().id : -1});
    }
}

void AutoplayBot::Release() {
    if (!down_) return;
    Send('u', pointer_);
    down_ = false;
}

AutoplayBot::Plan AutoplayBot::Choose(const AutoplayTarget& target) {
    // One draw per pass of a target, kept while it stays the next one; compared with the current
    // accuracy, so raising it mid-play takes effect at once. Draws in [accuracy², accuracy) come
    // late: a sloppier bot is also sloppier in time, and at accuracy 1 nothing is late.
    if (target.id != lastDecidedId_) {
        if (!seeded_) {
            rng_.seed(seed);
            seeded_ = true;
        }
        lastDecidedId_ = target.id;
        std::uniform_real_distribution<float> draw(0.f, 1.f);
        lastDraw_ = draw(rng_);
        lastCounted_ = false;
    }
    Plan plan = Plan::Hit;
    if (lastDraw_ >= accuracy)
        plan = Plan::Miss;
    else if (lastDraw_ >= accuracy * accuracy && target.lateUntil > target.lateFrom)
        plan = Plan::Late;
    if (plan != Plan::Hit && !lastCounted_) {
        lastCounted_ = true;
        ++(plan == Plan::Miss ? missesChosen_ : latesChosen_);
    }
    return plan;
}

float AutoplayBot::AimFor(const AutoplayTarget& target, Plan plan) const {
    const float lo = source_->AimMin(), hi = source_->AimMax();
    if (plan == Plan::Late) {
        // Beside the target until a move made now would land well inside its late part: a move
        // reaches the aim in the next frame, which judges it one or two frame times from the clock
        // read here. A late part shorter than that cannot be aimed at, so such a target is hit on
        // time.
        constexpr double kInside = 0.005;
        const double dt = std::max(Time::deltaTime(), 1e-4f);
        const bool aimable = target.lateUntil - target.lateFrom > 2.5 * dt + kInside;
        plan = aimable && source_->Clock() + dt <= target.lateFrom + kInside ? Plan::Miss : Plan::Hit;
    }
    if (plan == Plan::Hit) return std::clamp(target.x, lo, hi);
    // Well clear of the target, on whichever side has room for it.
    const float away = source_->Tolerance() * 2.5f;
    const float right = target.x + away, left = target.x - away;
    return right <= hi ? right : std::max(left, lo);
}

// After every Update: the bot decides on what this frame judged, whatever order the engine keeps
// components in, and its events are handled at the start of the next frame.
void AutoplayBot::LateUpdate() {
    if (!source_) return;
    if (tapCooldown_ > 0) --tapCooldown_;
    Vec2 tap{};
    if (tapsButtons && !down_ && tapCooldown_ == 0 && source_->PendingTap(tap)) {
        Send('d', tap);
        Send('u', tap);
        tapCooldown_ = kTapCooldown;
        return;
    }
    if (!source_->Steering()) {
        Release();
        Hold(0);
        // A rewound play brings targets back: each new pass gets a fresh draw.
        lastDecidedId_ = -1;
        return;
    }
    source_->Targets(targets_);
    if (targets_.empty()) return Hold(0);
    const AutoplayTarget& next = targets_.front();
    const float want = AimFor(next, Choose(next));
    const float error = want - source_->Aim();
    if (holdOutput) return SteerByHolding(error);
    const float gain = source_->PointerGain();
    if (std::fabs(error) < 0.5f || gain <= 0) return;

    const Rect area = source_->DragArea();
    const float step = error / gain;
    if (down_ &&
        (pointer_.x + step < area.x + kEdgeMargin || pointer_.x + step > area.x + area.width - kEdgeMargin)) {
        // Out of room for this finger: lift it and start a fresh drag at once.
        Release();
    }
    if (!down_) {
        // Press where the move has the most room: the far side from the direction of travel.
        const float margin = std::min(area.width * 0.25f, std::fabs(step) + kEdgeMargin);
        pointer_ = {step > 0 ? area.x + margin : area.x + area.width - margin, area.y + area.height * 0.5f};
        if (std::fabs(step) > area.width - 2 * kEdgeMargin) pointer_.x = area.x + area.width * 0.5f;
        Send('d', pointer_);
        // Out past the drag threshold and straight back: the drag is under way and the aim is
        // where it was, so every later move counts in full.
        const float prime = EventSystem::current().dragThreshold + 2;
        Send('m', {pointer_.x + (step > 0 ? -prime : prime), pointer_.y});
        Send('m', pointer_);
        down_ = true;
    }
    pointer_.x = std::clamp(pointer_.x + step, area.x + kEdgeMargin, area.x + area.width - kEdgeMargin);
    Send('m', pointer_);
}

}  // namespace engine::autoplay
