// A player stand-in: holds one pointer down on a drag surface and moves it so the aim sits on the
// next target in time, through the same EventSystem path as a finger; or, given a hold output,
// steers as keys or a pad's stick do, holding a direction while the aim travels at the source's
// hold speed (the output reaches the platform the way a player's hands would). `accuracy` 1 hits every
// target on its moment; lower values deliberately aim beside some targets and come late to some
// of the others (a share 1 − accuracy of the hits), chosen by a seeded random draw per target.
// The game tells it what to aim at through IAutoplaySource. A component on any object; main thread
// only. It queues pointer events in LateUpdate, so the EventSystem delivers them on the next frame.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::autoplay {

struct AutoplayTarget {
    double time = 0;     // when the target reaches the aim
    double endTime = 0;  // the end of a hold (= time for taps)
    float x = 0;         // lateral position, in the source's aim units
    int id = 0;          // stable per target, so the miss draw is made once per target
    // Arriving in (lateFrom, lateUntil] still hits, but late; equal when a target has no such part.
    double lateFrom = 0, lateUntil = 0;
};

class IAutoplaySource {
public:
    virtual ~IAutoplaySource() = default;
    // True while the bot should steer (the play runs).
    virtual bool Steering() const = 0;
    virtual double Clock() const = 0;
    // Where the aim is now, in aim units.
    virtual float Aim() const = 0;
    // Aim units one screen pixel of drag moves the aim.
    virtual float PointerGain() const = 0;
    // How far off a target's centre the aim may be and still hit it, in aim units.
    virtual float Tolerance() const = 0;
    // The aim's reachable range, in aim units.
    virtual float AimMin() const = 0;
    virtual float AimMax() const = 0;
    // Where a drag may start and how far the pointer can travel: the drag surface, in pixels.
    virtual Rect DragArea() const = 0;
    // Targets not yet past, in time order; `out` is reused by the caller.
    virtual void Targets(std::vector<AutoplayTarget>& out) const = 0;
    // A button the bot should tap now (start of a play), if any.
    virtual bool PendingTap(Vec2& screen) const = 0;
    // Aim units a second the aim moves with a direction held fully (keys, a stick over).
    virtual float HoldSpeed() const { return 0; }
};

// One pointer event the bot queued, for golden-run recordings: the frame it was queued in and,
// while steering, the source's clock then and the target the bot was after (what it had seen
// judged so far); both negative otherwise.
struct AutoplayPointerEvent {
    int frame = 0;
    char kind = 'm';  // 'd' down, 'm' move, 'u' up
    Vec2 position{};
    double clock = -1;
    int target = -1;
};

class AutoplayBot : public Component {
public:
    static constexpr int kPointerId = 7;

    float accuracy = 1;
    uint32_t seed = 1;
    // Steering by holding a direction in place of dragging: told -1 (full left) .. 1 each time the
    // hold changes. `analogHold` holds a stick part way, as far as the aim has to go; without it
    // the hold is all or nothing, as keys are. `holdLag`: frames before a change moves the aim.
    std::function<void(float hold)> holdOutput;
    bool analogHold = false;
    float holdLag = 2;
    // Whether the bot taps the buttons a play waits on (its start, the relive offer); off when
    // the player's own hands press them.
    bool tapsButtons = true;

    // Room for every target on a busy road, so steering never grows the list mid-play.
    AutoplayBot() { targets_.reserve(256); }

    void SetSource(IAutoplaySource* source) { source_ = source; }
    // Every event the bot sends is also appended here while set.
    void SetRecorder(std::vector<AutoplayPointerEvent>* recorder) { recorder_ = recorder; }
    IAutoplaySource* source() const { return source_; }
    // How many targets the bot has chosen to miss, and to reach late, so far.
    int missesChosen() const { return missesChosen_; }
    int latesChosen() const { return latesChosen_; }

protected:
    void Configure(const Props& props) override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    enum class Plan { Hit, Late, Miss };
    Plan Choose(const AutoplayTarget& target);
    float AimFor(const AutoplayTarget& target, Plan plan) const;
    void Release();
    void Send(char kind, Vec2 position);
    void Hold(float hold);
    void SteerByHolding(float error);

    IAutoplaySource* source_ = nullptr;
    std::vector<AutoplayPointerEvent>* recorder_ = nullptr;
    std::mt19937 rng_{1};
    bool seeded_ = false;
    bool down_ = false;
    Vec2 pointer_{};
    int lastDecidedId_ = -1;
    float lastDraw_ = 1;
    bool lastCounted_ = false;
    int missesChosen_ = 0;
    int latesChosen_ = 0;
    int tapCooldown_ = 0;
    float held_ = 0;
    std::vector<AutoplayTarget> targets_;
};

}  // namespace engine::autoplay
