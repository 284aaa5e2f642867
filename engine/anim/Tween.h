// Tweens: a value driven from where it is to a target over a duration, eased, optionally delayed,
// looped (loops = -1 forever), with completion callbacks; and sequences of tweens (Append, Join,
// intervals, callbacks). They advance in the Animation stage on scaled time (standing still at time
// scale 0) unless SetUpdate(true) asks for unscaled time. A tween bound to a target (a transform,
// an image) dies quietly when the target is destroyed. Created by the DO... functions below and by
// engine/ui/UITweens.h; the tween manager owns them, callers keep a TweenPtr only to steer one.
// A tween starts in the frame after it is made, from the value its target has then.
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Transform;
class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

enum class LoopType { Restart, Yoyo };

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    TweenPtr SetEase(Ease ease);
    TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenPtr SetDelay(float seconds);
    TweenPtr SetUpdate(bool unscaledTime);
    TweenPtr SetAutoKill(bool autoKill);
    TweenPtr SetTarget(Object* target);
    TweenPtr OnComplete(std::function<void()> fn);
    TweenPtr OnUpdate(std::function<void()> fn);
    TweenPtr OnKill(std::function<void()> fn);

    void Play() { paused_ = false; }
    void Pause() { paused_ = true; }
    // Back to the start and playing again (also after completing, unless it was killed).
    void Restart();
    // Jumps to the end, calling OnComplete (loops forever jump to the end of the current loop).
    void Complete();
    void Kill(bool complete = false);

    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return !killed_ && !paused_ && !completed_; }
    bool IsComplete() const { return completed_; }
    float Duration(bool includeLoops = true) const;
    float Elapsed() const { return elapsed_; }
    int CompletedLoops() const;
    Ease ease() const { return ease_; }

    // Kills every tween bound to `target`; the number killed.
    static int KillAll(const Object* target, bool complete = false);
    static int ActiveCount();
    // Advances every tween (the frame does this itself; tests may call it directly).
    static void StepAll(float scaledDt, float unscaledDt);

protected:
    Tween() = default;
    friend class Sequence;
    friend struct TweenManager;

    virtual float LoopDuration() const { return duration_; }
    // Captures start values (the first time the tween runs).
    virtual void Begin() {}
    // Applies the state at eased fraction `t` of one loop, at local time `loopTime`.
    virtual void Apply(float t, float loopTime) = 0;
    virtual void OnRestart() {}

    // Moves to total time `time` (delay excluded); returns true when finished.
    bool Goto(float time);
    void Advance(float dt);
    bool TargetGone() const { return hasTarget_ && target_.get() == nullptr; }
    void Finish();

    float duration_ = 0;
    float delay_ = 0;
    float delayLeft_ = 0;
    float elapsed_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = Ease::Unset;
    bool unscaled_ = false;
    bool autoKill_ = true;
    bool paused_ = false;
    bool completed_ = false;
    bool killed_ = false;
    bool begun_ = false;
    bool nested_ = false;  // owned by a sequence
    bool hasTarget_ = false;
    int currentLoop_ = 0;
    Ref<Object> target_;
    std::function<void()> onComplete_, onUpdate_, onKill_;
};

// A tween of one value through a getter and a setter.
template <class T>
class ValueTween : public Tween {
public:
    ValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, float duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {
        duration_ = duration;
    }

protected:
    void Begin() override { start_ = getter_(); }
    void Apply(float t, float) override { setter_(LerpValue(start_, end_, t)); }

private:
    static T LerpValue(const T& a, const T& b, float t) {
        if constexpr (std::is_same_v<T, Color>) {
            return Color::Lerp(a, b, t);
        } else {
            return a + (b - a) * t;
        }
    }
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T start_{};
    T end_;
};

class Sequence : public Tween {
public:
    SequencePtr Append(TweenPtr tween);
    SequencePtr Join(TweenPtr tween);  // starts with the last appended or joined tween
    SequencePtr Insert(float at, TweenPtr tween);
    SequencePtr AppendInterval(float seconds);
    SequencePtr PrependInterval(float seconds);
    SequencePtr AppendCallback(std::function<void()> fn);
    SequencePtr InsertCallback(float at, std::function<void()> fn);

protected:
    float LoopDuration() const override { return duration_; }
    void Begin() override {}
    void Apply(float t, float loopTime) override;
    void OnRestart() override;

private:
    struct Item {
        TweenPtr tween;
        std::function<void()> callback;
        float at = 0;
        bool fired = false;
    };
    SequencePtr Self() { return std::static_pointer_cast<Sequence>(shared_from_this()); }
    void Adopt(const TweenPtr& t);
    void Add(Item item);
    std::vector<Item> items_;  // in start order
    float lastStart_ = 0;
    float lastLoopTime_ = 0;
};

// The shortcuts. Every one binds the tween to its target.
SequencePtr DOTweenSequence();
template <class T>
std::shared_ptr<ValueTween<T>> DOTo(std::function<T()> getter, std::function<void(T)> setter, T end,
                                    float duration);
TweenPtr DOMove(Transform* t, Vec3 end, float duration);
TweenPtr DOLocalMove(Transform* t, Vec3 end, float duration);
TweenPtr DOLocalMoveX(Transform* t, float end, float duration);
TweenPtr DOLocalMoveY(Transform* t, float end, float duration);
TweenPtr DOScale(Transform* t, Vec3 end, float duration);
TweenPtr DOScale(Transform* t, float end, float duration);
TweenPtr DORotate(Transform* t, Vec3 endEuler, float duration);
TweenPtr DOLocalRotate(Transform* t, Vec3 endEuler, float duration);
enum class PathType { Linear, CatmullRom };
// Through the waypoints (the current position first), at even speed along the curve.
TweenPtr DOPath(Transform* t, std::vector<Vec3> waypoints, float duration,
                PathType type = PathType::CatmullRom, bool local = false);
TweenPtr DOLocalPath(Transform* t, std::vector<Vec3> waypoints, float duration,
                     PathType type = PathType::CatmullRom);
// A plain wait that can carry callbacks.
TweenPtr DOVirtualDelay(float seconds, std::function<void()> fn);

// Hands a new tween to the manager (the shortcuts do this).
void RegisterTween(const TweenPtr& tween);

template <class T>
std::shared_ptr<ValueTween<T>> DOTo(std::function<T()> getter, std::function<void(T)> setter, T end,
                                    float duration) {
    auto t = std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), end, duration);
    RegisterTween(t);
    return t;
}

// A point on the Catmull-Rom curve through p1..p2 (p0, p3 the neighbours), t in 0..1.
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);

}  // namespace engine
