/*
 * Plays keyed states on game objects. Enabled animators share one list, which a single frame hook
 * walks to move each one's time forward and write the sampled alpha and scale. Play selects a
 * state by index and sets its time; advancing, key sampling and the status queries all work from
 * that pair, with index -1 meaning nothing plays.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatedAlpha.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

ENGINE_COMPONENT_AS(engine::Animator, Animator);

namespace engine {
namespace {
std::vector<Animator*>& Running() {
    static std::vector<Animator*> list;
    // The frame walks a copy (an animator may enable or disable others); the copy's buffer is
    // kept from frame to frame.
    static std::vector<Animator*> copy;
    // Being static, the hook is added once, on the first call.
    static int hook = Engine::Instance().AddHook(FrameStage::Animation, "Animators", [] {
        copy.assign(list.begin(), list.end());
        for (Animator* a : copy) {
            // An animator disabled earlier in this walk has left the list, so its copied pointer
            // is skipped without being followed.
            if (std::find(list.begin(), list.end(), a) != list.end()) a->Advance(Time::deltaTime());
        }
    });
    (void)hook;
    return list;
}
}  // namespace

void Animator::Configure(const Props& p) {
    speed = p.Float("speed", speed);
    for (auto& s : p.List("states")) {
        AddState(s.String("name"), s.Float("length", 1), s.Bool("loop", false));
        auto keys = [&](const char* key) {
            Keys out;
            std::vector<float> flat = s.FloatList(key);
            if (flat.size() % 2)
                throw ContentError("Animator state '" + states_.back().name + "': \"" + key +
                                   "\" needs time, value pairs");
            for (size_t i = 0; i < flat.size(); i += 2) out.emplace_back(flat[i], flat[i + 1]);
            // Sample needs ascending times, so pairs may be written in any order: 0.4, 0, 0, 1
            // becomes (0, 1), (0.4, 0).
            std::sort(out.begin(), out.end());
            return out;
        };
        states_.back().alpha = keys("alpha");
        states_.back().scale = keys("scale");
    }
    defaultState_ = p.String("defaultState");
    if (defaultState_.empty() && !states_.empty()) defaultState_ = states_.front().name;
}

void Animator::AddState(std::string name, float length, bool loop) {
    states_.push_back({std::move(name), length, loop, {}, {}});
}

void Animator::OnEnable() {
    Running().push_back(this);
    // Like the engine's animators, enabling starts over from the default state.
    current_ = -1;
    if (!defaultState_.empty()) Play(defaultState_);
}

void Animator::OnDisable() {
    std::erase(Running(), this);
}

const Animator::State* Animator::Find(const std::string& name) const {
    for (auto& s : states_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

bool Animator::HasState(const std::string& state) const {
    return Find(state) != nullptr;
}

bool Animator::Play(const std::string& state, int, float normalizedTime) {
    const State* s = Find(state);
    if (!s) {
        Log::Warning(Describe() + ": Animator has no state '" + state + "'");
        return false;
    }
    // An index survives states_ reallocating when AddState appends, where a pointer would dangle.
    current_ = static_cast<int>(s - states_.data());
    time_ = normalizedTime * s->length;
    // Shows the starting look at once instead of waiting for the next Advance.
    ApplyKeys();
    return true;
}

void Animator::Advance(float dt) {
    if (current_ < 0) return;
    time_ += dt * speed;
    // A negative speed plays backwards and stops at the start. There is no upper cap: looping and
    // finishing are worked out from the growing time.
    if (time_ < 0) time_ = 0;
    ApplyKeys();
}

namespace {
// Needs at least one key. Before the first key and after the last, the end values hold.
float Sample(const std::vector<std::pair<float, float>>& keys, float t) {
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].first) continue;
        const auto& [t0, v0] = keys[i - 1];
        const auto& [t1, v1] = keys[i];
        // Linear between neighbours: keys (0, 0) and (0.1, 1) at t = 0.05 give 0.5.
        return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
    }
    return keys.back().second;
}
}  // namespace

void Animator::ApplyKeys() const {
    if (current_ < 0) return;
    const State& s = states_[static_cast<size_t>(current_)];
    if (s.alpha.empty() && s.scale.empty()) return;
    float t = time_;
    // Wraps a local copy, so 1.2 s into a 0.5 s loop samples at 0.2 while time_ keeps counting. A
    // zero length is left out because fmod by zero gives NaN.
    if (s.loop && s.length > 0) t = std::fmod(t, s.length);
    if (!s.alpha.empty()) {
        if (float* alpha = FindAnimatedAlpha(*gameObject())) *alpha = Sample(s.alpha, t);
    }
    if (!s.scale.empty()) {
        const float k = Sample(s.scale, t);
        transform()->SetLocalScale({k, k, k});
    }
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    if (current_ < 0) return info;
    const State& s = states_[static_cast<size_t>(current_)];
    info.name = s.name;
    info.length = s.length;
    info.loop = s.loop;
    // A zero-length state reads as 1, avoiding a division by zero. At 1.2 s of 0.5 s, a loop
    // reports 2.4 and a single play is held at 1.
    info.normalizedTime = s.length > 0 ? time_ / s.length : 1;
    if (!s.loop && info.normalizedTime > 1) info.normalizedTime = 1;
    return info;
}

bool Animator::IsFinished() const {
    // Having no current state counts as finished, so a caller waiting for the end is not held up.
    if (current_ < 0) return true;
    const State& s = states_[static_cast<size_t>(current_)];
    return !s.loop && time_ >= s.length;
}

}  // namespace engine
