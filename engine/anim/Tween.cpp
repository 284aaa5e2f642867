/*
 * Runs tweens from one shared list that a hook in the Animation stage walks each frame. Advance
 * uses up the delay, adds the frame's time and calls Goto, which turns elapsed time into a loop
 * number and a fraction and passes the eased fraction and the loop time to the virtual Apply. A
 * sequence is a tween that takes over its children and drives them through Goto from its own
 * timeline. Killing only marks a tween; marked ones leave the list after the walk, so callbacks
 * may start or kill tweens during it.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

struct TweenManager {
    struct Entry {
        TweenPtr tween;
        // Frame of registration; StepAll skips the entry during that frame, so a tween first moves
        // in the next one.
        int frame;
    };
    std::vector<Entry> tweens;
    std::vector<Entry> stepping;  // the frame's copy (callbacks may start or kill tweens), kept
    int hook = 0;

    static TweenManager& Get() {
        static TweenManager m;
        // The hook is added on first use, so a program without tweens never pays for the walk.
        if (!m.hook) {
            // Room for the tweens of every screen at once, so starting one in a play never grows
            // the lists.
            m.tweens.reserve(256);
            m.stepping.reserve(256);
            m.hook = Engine::Instance().AddHook(FrameStage::Animation, "Tweens", [] {
                Tween::StepAll(Time::deltaTime(), Time::unscaledDeltaTime());
            });
        }
        return m;
    }
};

namespace {
// An exception ends here with a log line, so one bad callback doesn't stop the walk over the other
// tweens.
void SafeCall(const std::function<void()>& fn, const char* what) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("tween ") + what + " callback threw: " + e.what());
    } catch (...) {
        Log::Error(std::string("tween ") + what + " callback threw");
    }
}
}  // namespace

void RegisterTween(const TweenPtr& tween) {
    TweenManager::Get().tweens.push_back({tween, Time::frameCount()});
}

// Like the setters below, returns the tween itself for chaining, which requires that a shared_ptr
// already owns it.
TweenPtr Tween::SetEase(Ease e) {
    ease_ = e;
    return shared_from_this();
}
TweenPtr Tween::SetLoops(int loops, LoopType type) {
    // Zero loops means one pass; a negative count runs without end.
    loops_ = loops == 0 ? 1 : loops;
    loopType_ = type;
    return shared_from_this();
}
TweenPtr Tween::SetDelay(float s) {
    // delayLeft_ counts down while delay_ keeps the full value for Restart and for a sequence's
    // timing.
    delay_ = delayLeft_ = s;
    return shared_from_this();
}
TweenPtr Tween::SetUpdate(bool unscaled) {
    unscaled_ = unscaled;
    return shared_from_this();
}
TweenPtr Tween::SetAutoKill(bool k) {
    autoKill_ = k;
    return shared_from_this();
}
TweenPtr Tween::SetTarget(Object* t) {
    target_ = Ref<Object>(t);
    hasTarget_ = t != nullptr;
    return shared_from_this();
}
TweenPtr Tween::OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return shared_from_this();
}
TweenPtr Tween::OnUpdate(std::function<void()> fn) {
    onUpdate_ = std::move(fn);
    return shared_from_this();
}
TweenPtr Tween::OnKill(std::function<void()> fn) {
    onKill_ = std::move(fn);
    return shared_from_this();
}

// Leaves out the delay. Three loops of 0.5 s give 1.5 s with loops included, and an endless tween
// gives infinity.
float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return LoopDuration();
    if (loops_ < 0) return std::numeric_limits<float>::infinity();
    return LoopDuration() * static_cast<float>(loops_);
}

int Tween::CompletedLoops() const {
    float d = LoopDuration();
    // A tween without length has no loops to count by time, so it reports none until it completes.
    if (d <= 0) return completed_ ? loops_ : 0;
    int n = static_cast<int>(elapsed_ / d);
    return loops_ > 0 ? std::min(n, loops_) : n;
}

bool Tween::Goto(float time) {
    // The start is taken on the first Goto and not at creation, so a path begins where its
    // transform stands once the delay is over.
    if (!begun_) {
        begun_ = true;
        Begin();
    }
    float d = LoopDuration();
    float total = Duration(true);
    // Fixed steps summed in floats fall a hair short of whole durations (60 x 1/60 < 1); a tween
    // that is within that hair of its end has ended in this frame.
    bool done = time >= total - (1e-4f + 1e-5f * (std::isinf(total) ? 0 : total));
    float loopTime;
    int loop;
    if (d <= 0) {
        loopTime = 0;
        loop = 0;
        done = true;
    } else if (done) {
        // The end belongs to the last loop at full length. Dividing would place the end of two 1 s
        // loops at the start of a third.
        loop = loops_ - 1;
        loopTime = d;
    } else {
        // At 2.3 s with loops of 1 s this is loop 2, 0.3 s in.
        loop = static_cast<int>(time / d);
        loopTime = time - static_cast<float>(loop) * d;
    }
    // Entering a later loop lets a sequence arm its callbacks again before Apply runs.
    if (loop != currentLoop_) {
        currentLoop_ = loop;
        if (loop > 0) OnRestart();
    }
    float frac = d > 0 ? loopTime / d : 1;
    // Odd yoyo loops run backwards: a quarter into loop 1 gives 0.75. Mirroring comes before
    // easing, so the way back retraces the same curve.
    if (loopType_ == LoopType::Yoyo && loop % 2 == 1) frac = 1 - frac;
    // The first argument is eased and the second is plain time within the loop, which is what a
    // sequence uses.
    Apply(Evaluate(ease_, frac), frac * d);
    return done;
}

void Tween::Advance(float dt) {
    if (killed_ || paused_ || completed_) return;
    if (TargetGone()) {
        killed_ = true;  // quietly: no completion, no kill callback into a dead owner
        return;
    }
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // The part of the frame left after the delay goes to the tween: with 0.010 s of delay left
        // and a 0.016 s frame, it moves on by 0.006 s.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    elapsed_ += dt;
    bool done = Goto(elapsed_);
    // Apply can run outside code, such as a sequence's callbacks, that destroys the target, so
    // this is checked again before OnUpdate.
    if (TargetGone()) {
        killed_ = true;
        return;
    }
    SafeCall(onUpdate_, "OnUpdate");
    if (done) Finish();
}

void Tween::Finish() {
    // Set before the callback, so a Complete called from inside it returns at once.
    completed_ = true;
    SafeCall(onComplete_, "OnComplete");
    if (autoKill_ && !nested_) Kill(false);
}

// Can't revive a killed tween, so one meant to run again needs SetAutoKill(false). The delay is
// counted again, but the start taken by Begin is kept.
void Tween::Restart() {
    if (killed_) return;
    elapsed_ = 0;
    delayLeft_ = delay_;
    completed_ = false;
    paused_ = false;
    currentLoop_ = 0;
    OnRestart();
    // A begun tween jumps back to its start at once. One not begun is left alone, as Goto would
    // take its start before the delay is over.
    if (begun_) Goto(0);
}

void Tween::Complete() {
    if (killed_ || completed_) return;
    float total = Duration(true);
    // An endless tween completes at the end of its current loop: in loop 2 with loops of 1 s, the
    // total is 3 s.
    if (std::isinf(total))
        total = (static_cast<float>(currentLoop_ < 0 ? 0 : currentLoop_) + 1) * LoopDuration();
    elapsed_ = total;
    int loops = loops_;
    // A finite count for this one Goto lets it see the end; the endless count is put back
    // afterwards, so Restart loops without end again.
    if (loops_ < 0) loops_ = currentLoop_ + 1;
    Goto(elapsed_);
    loops_ = loops;
    Finish();
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    if (complete) Complete();
    // Complete may already have killed the tween through auto-kill, and OnKill must not run twice.
    if (killed_) return;
    killed_ = true;
    SafeCall(onKill_, "OnKill");
}

int Tween::KillAll(const Object* target, bool complete) {
    int n = 0;
    // Callbacks may register tweens and make the list reallocate; the copy keeps the iteration
    // valid and the tweens alive.
    auto copy = TweenManager::Get().tweens;
    for (auto& e : copy) {
        Tween* t = e.tween.get();
        // Nested tweens are left to their sequence, and tweens that were given no target never
        // match.
        if (!t->killed_ && !t->nested_ && t->hasTarget_ && t->target_.get() == target) {
            t->Kill(complete);
            ++n;
        }
    }
    return n;
}

int Tween::ActiveCount() {
    int n = 0;
    for (auto& e : TweenManager::Get().tweens) n += !e.tween->killed_ && !e.tween->nested_;
    return n;
}

void Tween::StepAll(float scaledDt, float unscaledDt) {
    auto& m = TweenManager::Get();
    m.stepping.assign(m.tweens.begin(), m.tweens.end());
    int frame = Time::frameCount();
    for (auto& e : m.stepping) {
        Tween* t = e.tween.get();
        // Nested tweens are moved by their sequence, so stepping them here too would apply time
        // twice.
        if (t->nested_ || t->killed_ || e.frame == frame) continue;
        t->Advance(t->unscaled_ ? unscaledDt : scaledDt);
    }
    m.stepping.clear();
    // Erasing waits until the walk is over. Nested tweens go as well, since their sequence holds
    // them.
    std::erase_if(m.tweens, [](const TweenManager::Entry& e) {
        return e.tween->killed_ || e.tween->nested_ || e.tween->TargetGone();
    });
}

// ---- sequences ---------------------------------------------------------------------------

SequencePtr DOTweenSequence() {
    auto s = std::shared_ptr<Sequence>(new Sequence);
    s->SetEase(Ease::Linear);  // a sequence runs its timeline straight unless told otherwise
    RegisterTween(s);
    return s;
}

void Sequence::Adopt(const TweenPtr& t) {
    // The child registered itself when it was made; this flag makes StepAll skip it and drop it
    // from the list.
    t->nested_ = true;
    // Looping or restarting the sequence plays the child again, so finishing must not kill it.
    t->autoKill_ = false;
}

// Items are kept in start order (equal starts in the order they were added), so a frame walks
// them as they are.
void Sequence::Add(Item item) {
    auto at = std::upper_bound(items_.begin(), items_.end(), item.at,
                               [](float start, const Item& i) { return start < i.at; });
    items_.insert(at, std::move(item));
}

SequencePtr Sequence::Append(TweenPtr t) {
    Adopt(t);
    // Remembered for Join. After a 1 s and a 0.5 s tween are appended, a joined 2 s tween starts
    // at 1 s and stretches the sequence from 1.5 s to 3 s.
    lastStart_ = duration_;
    Add({t, {}, duration_ + 0});
    duration_ += t->delay_ + t->Duration(true);
    return Self();
}

SequencePtr Sequence::Join(TweenPtr t) {
    Adopt(t);
    Add({t, {}, lastStart_});
    duration_ = std::max(duration_, lastStart_ + t->delay_ + t->Duration(true));
    return Self();
}

// Leaves lastStart_ alone, so a later Join still lines up with the last appended tween.
SequencePtr Sequence::Insert(float at, TweenPtr t) {
    Adopt(t);
    Add({t, {}, at});
    duration_ = std::max(duration_, at + t->delay_ + t->Duration(true));
    return Self();
}

SequencePtr Sequence::AppendInterval(float s) {
    duration_ += s;
    return Self();
}

SequencePtr Sequence::PrependInterval(float s) {
    // Everything moves back together, including the start that the next Join will use.
    for (auto& i : items_) i.at += s;
    lastStart_ += s;
    duration_ += s;
    return Self();
}

SequencePtr Sequence::AppendCallback(std::function<void()> fn) {
    return InsertCallback(duration_, std::move(fn));
}

SequencePtr Sequence::InsertCallback(float at, std::function<void()> fn) {
    Add({nullptr, std::move(fn), at});
    // A callback takes no time, but one placed past the end stretches the sequence so that it is
    // reached.
    duration_ = std::max(duration_, at);
    return Self();
}

// Clears the once-only marks, so callbacks and the children's OnComplete can fire again in the
// next pass.
void Sequence::OnRestart() {
    for (auto& i : items_) {
        i.fired = false;
        if (i.tween) {
            i.tween->completed_ = false;
            i.tween->currentLoop_ = 0;
        }
    }
    lastLoopTime_ = 0;
}

void Sequence::Apply(float, float loopTime) {
    // Tweens not reached yet are rewound latest first, so after a restart each value ends up at
    // the start of the earliest tween that drives it.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        Item* i = &*it;
        // Only begun tweens are rewound; Goto on the others would take their start value too
        // early.
        if (i->tween && i->tween->begun_ && loopTime - i->at - i->tween->delay_ < 0) i->tween->Goto(0);
    }
    for (Item& item : items_) {
        Item* i = &item;
        // A callback earlier in this walk may have killed the sequence, and nothing after it
        // should run.
        if (killed_) return;
        float local = loopTime - i->at;
        if (!i->tween) {
            // Frames rarely land on the exact time, so the first one at or past it fires: a
            // callback at 0.5 s runs at 0.51 s if the frame before was at 0.49 s.
            if (!i->fired && local >= 0) {
                i->fired = true;
                SafeCall(i->callback, "sequence");
            }
            continue;
        }
        Tween* t = i->tween.get();
        if (t->killed_) continue;
        // Goto knows nothing of delays, so the child's own is taken off here.
        float inner = local - t->delay_;
        if (inner < 0) continue;
        // Finished children are still set to their end each frame; where two drive one value, the
        // later start wins because it is applied last.
        bool done = t->Goto(std::max(inner, 0.f));
        if (done && !t->completed_) {
            t->completed_ = true;
            SafeCall(t->onComplete_, "OnComplete");
        }
    }
    lastLoopTime_ = loopTime;
}

// ---- shortcuts ---------------------------------------------------------------------------

template <class T>
static TweenPtr Bound(Transform* target, std::function<T()> get, std::function<void(T)> set, T end, float d) {
    auto t = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, d);
    // The getter and setter hold a bare pointer, so the target is set to let Advance stop the
    // tween once the transform is gone.
    t->SetTarget(target);
    RegisterTween(t);
    return t;
}

TweenPtr DOMove(Transform* t, Vec3 end, float d) {
    return Bound<Vec3>(
        t, [t] { return t->position(); }, [t](Vec3 v) { t->SetPosition(v); }, end, d);
}
TweenPtr DOLocalMove(Transform* t, Vec3 end, float d) {
    return Bound<Vec3>(
        t, [t] { return t->localPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, end, d);
}
TweenPtr DOLocalMoveX(Transform* t, float end, float d) {
    return Bound<float>(
        t, [t] { return t->localPosition().x; },
        [t](float x) {
            // The position is read afresh on each step, so tweens on x and y can run together
            // without undoing each other.
            Vec3 p = t->localPosition();
            t->SetLocalPosition({x, p.y, p.z});
        },
        end, d);
}
TweenPtr DOLocalMoveY(Transform* t, float end, float d) {
    return Bound<float>(
        t, [t] { return t->localPosition().y; },
        [t](float y) {
            Vec3 p = t->localPosition();
            t->SetLocalPosition({p.x, y, p.z});
        },
        end, d);
}
TweenPtr DOScale(Transform* t, Vec3 end, float d) {
    return Bound<Vec3>(
        t, [t] { return t->localScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, end, d);
}
TweenPtr DOScale(Transform* t, float end, float d) {
    return DOScale(t, Vec3{end, end, end}, d);
}

// Rotations tween the Euler angles the short way round each axis.
static Vec3 ShortestTarget(Vec3 from, Vec3 to) {
    // From 350 to 10 the difference of -340 becomes 20, so the end is 370 and the turn is short.
    // Whole turns vanish: 0 to 360 doesn't rotate.
    auto wrap = [](float a, float b) {
        float d = std::fmod(b - a, 360.f);
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        return a + d;
    };
    return {wrap(from.x, to.x), wrap(from.y, to.y), wrap(from.z, to.z)};
}

TweenPtr DORotate(Transform* t, Vec3 endEuler, float d) {
    // The tween itself only runs from 0 to 1. The getter stores the starting angles here as a side
    // effect, and the setter blends from them.
    auto from = std::make_shared<Vec3>();
    return Bound<float>(
        t,
        [t, from] {
            *from = t->eulerAngles();
            return 0.f;
        },
        [t, from, endEuler](float k) {
            t->SetEulerAngles(Vec3::Lerp(*from, ShortestTarget(*from, endEuler), k));
        },
        1.f, d);
}
TweenPtr DOLocalRotate(Transform* t, Vec3 endEuler, float d) {
    auto from = std::make_shared<Vec3>();
    return Bound<float>(
        t,
        [t, from] {
            *from = t->localEulerAngles();
            return 0.f;
        },
        [t, from, endEuler](float k) {
            t->SetLocalEulerAngles(Vec3::Lerp(*from, ShortestTarget(*from, endEuler), k));
        },
        1.f, d);
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape how it leaves and
// arrives.
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
           0.5f;
}

namespace {

class PathTween : public Tween {
public:
    PathTween(Transform* t, std::vector<Vec3> pts, float d, PathType type, bool local)
        : t_(t), waypoints_(std::move(pts)), type_(type), local_(local) {
        duration_ = d;
    }

protected:
    void Begin() override {
        points_.clear();
        // The current position becomes the first point, so callers list only the points to travel
        // to.
        points_.push_back(local_ ? t_->localPosition() : t_->position());
        points_.insert(points_.end(), waypoints_.begin(), waypoints_.end());
        // Even speed: a table of arc lengths sampled along each segment.
        lengths_.assign(1, 0.f);
        Vec3 prev = points_[0];
        for (size_t seg = 0; seg + 1 < points_.size(); ++seg) {
            for (int s = 1; s <= kSamples; ++s) {
                Vec3 p = At(seg, static_cast<float>(s) / kSamples);
                lengths_.push_back(lengths_.back() + Vec3::Distance(prev, p));
                prev = p;
            }
        }
    }
    void Apply(float t, float) override {
        if (points_.size() < 2) return;
        // Clamped, so an easing curve that overshoots stops at the ends of the path.
        float target = Clamp01(t) * lengths_.back();
        auto it = std::lower_bound(lengths_.begin(), lengths_.end(), target);
        // A target of 0 finds entry 0, but the blend below needs an entry before it, so the index
        // is at least 1.
        size_t i = static_cast<size_t>(std::max<ptrdiff_t>(1, it - lengths_.begin()));
        i = std::min(i, lengths_.size() - 1);
        float a = lengths_[i - 1], b = lengths_[i];
        float f = b > a ? (target - a) / (b - a) : 0;
        float u = (static_cast<float>(i - 1) + f) / kSamples;  // in segments
        // At the very end u equals the number of segments, so the last segment is used with
        // fraction 1.
        size_t seg = std::min(static_cast<size_t>(u), points_.size() - 2);
        Vec3 p = At(seg, u - static_cast<float>(seg));
        if (local_)
            t_->SetLocalPosition(p);
        else
            t_->SetPosition(p);
    }

private:
    static constexpr int kSamples = 16;
    Vec3 At(size_t seg, float f) const {
        if (type_ == PathType::Linear) return Vec3::Lerp(points_[seg], points_[seg + 1], f);
        // The first and last segments lack a neighbour on one side, so their own end point stands
        // in for it.
        Vec3 p0 = seg > 0 ? points_[seg - 1] : points_[seg];
        Vec3 p3 = seg + 2 < points_.size() ? points_[seg + 2] : points_[seg + 1];
        return CatmullRom(p0, points_[seg], points_[seg + 1], p3, f);
    }
    Transform* t_;
    std::vector<Vec3> waypoints_, points_;
    std::vector<float> lengths_;
    PathType type_;
    bool local_;
};

// Drives no value and only lets time pass until OnComplete.
class DelayTween : public Tween {
public:
    explicit DelayTween(float d) { duration_ = d; }

protected:
    void Apply(float, float) override {}
};

}  // namespace

TweenPtr DOPath(Transform* t, std::vector<Vec3> waypoints, float d, PathType type, bool local) {
    auto tw = std::make_shared<PathTween>(t, std::move(waypoints), d, type, local);
    tw->SetTarget(t);
    RegisterTween(tw);
    return tw;
}

TweenPtr DOLocalPath(Transform* t, std::vector<Vec3> waypoints, float d, PathType type) {
    return DOPath(t, std::move(waypoints), d, type, true);
}

// Has no target, so KillAll can't find it by owner; keep the returned tween to cancel it. Setting
// OnComplete on that tween replaces fn.
TweenPtr DOVirtualDelay(float seconds, std::function<void()> fn) {
    auto tw = std::make_shared<DelayTween>(seconds);
    RegisterTween(tw);
    tw->OnComplete(std::move(fn));
    return tw;
}

}  // namespace engine
