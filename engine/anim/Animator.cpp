#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

ENGINE_COMPONENT_AS(engine::Animator, Animator);

namespace engine {
namespace {
std::vector<Animator*>& Running() {
    static std::vector<Animator*> list;
    static int hook = Engine::Instance().AddHook(FrameStage::Animation, "Animators", [] {
        auto copy = list;
        for (Animator* a : copy) {
            if (std::find(list.begin(), list.end(), a) != list.end()) a->Advance(Time::deltaTime());
        }
    });
    (void)hook;
    return list;
}
}  // namespace

void Animator::Configure(const Props& p) {
    speed = p.Float("speed", speed);
    for (auto& s : p.List("states")) AddState(s.String("name"), s.Float("length", 1), s.Bool("loop", false));
    defaultState_ = p.String("defaultState");
    if (defaultState_.empty() && !states_.empty()) defaultState_ = states_.front().name;
}

void Animator::AddState(std::string name, float length, bool loop) {
    states_.push_back({std::move(name), length, loop});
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
    current_ = static_cast<int>(s - states_.data());
    time_ = normalizedTime * s->length;
    return true;
}

void Animator::Advance(float dt) {
    if (current_ < 0) return;
    time_ += dt * speed;
    if (time_ < 0) time_ = 0;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    if (current_ < 0) return info;
    const State& s = states_[static_cast<size_t>(current_)];
    info.name = s.name;
    info.length = s.length;
    info.loop = s.loop;
    info.normalizedTime = s.length > 0 ? time_ / s.length : 1;
    if (!s.loop && info.normalizedTime > 1) info.normalizedTime = 1;
    return info;
}

bool Animator::IsFinished() const {
    if (current_ < 0) return true;
    const State& s = states_[static_cast<size_t>(current_)];
    return !s.loop && time_ >= s.length;
}

}  // namespace engine
