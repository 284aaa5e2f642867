/*
 * Folds the platform's samples into held state and hands each one on. Push is the way in: it
 * updates the key, button or axis table, stores the sample in a ring and then calls the listeners.
 * Horizontal reads the tables and History unrolls the ring. ReleaseAll sends releases through
 * Push, so listeners and the history see them like real ones.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/StaticState.h"

namespace engine::input {

Input& Input::current() {
    // Never deleted, so the reset callback below, which captures `this`, stays valid until the
    // process ends.
    static Input* input = new Input;
    return *input;
}

Input::Input() {
    ring_.reserve(kHistory);
    listeners_.reserve(8);
    // A fresh start of the game holds nothing and has seen nothing; listeners are the modules'
    // own, made once per process, and stay.
    OnStaticReset([this] {
        keys_.fill(false);
        buttons_.fill(false);
        axes_.fill(0);
        pads_ = 0;
        now_ = 0;
        ring_.clear();
        next_ = 0;
        hideIdleCursor_ = false;
    });
}

void Input::Record(const Sample& s) {
    if (ring_.size() < kHistory) {
        ring_.push_back(s);
    } else {
        // Once the ring is full, next_ marks the oldest sample: it is overwritten and the mark
        // moves on, from 511 back to 0.
        ring_[next_] = s;
        next_ = (next_ + 1) % kHistory;
    }
}

void Input::Push(const Sample& s, double now) {
    now_ = std::max(now_, now);
    // A negative code becomes a huge size_t, so the upper bound checks below reject it too. The
    // sample is still recorded and handed on.
    const auto index = static_cast<size_t>(s.code);
    switch (s.kind) {
        case Sample::Kind::KeyDown:
        case Sample::Kind::KeyUp:
            if (index < keys_.size()) keys_[index] = s.kind == Sample::Kind::KeyDown;
            break;
        case Sample::Kind::PadDown:
        case Sample::Kind::PadUp:
            if (index < buttons_.size()) buttons_[index] = s.kind == Sample::Kind::PadDown;
            break;
        case Sample::Kind::PadMove:
            if (index < axes_.size()) axes_[index] = std::clamp(s.value, -1.f, 1.f);
            break;
        default:
            break;
    }
    Record(s);
    const double age = std::max(0.0, now_ - s.time);
    // Listeners added or removed while the sample is handed out take effect after it, so the one
    // being called is never moved or freed under itself.
    ++dispatching_;
    for (auto& l : listeners_)
        if (l.alive) l.call(s, age);
    // A listener may call Push itself. Only the outermost call tidies the lists, because the outer
    // loop is still walking them.
    if (--dispatching_ == 0) {
        std::erase_if(listeners_, [](const Entry& l) { return !l.alive; });
        for (auto& l : added_) listeners_.push_back(std::move(l));
        added_.clear();
    }
}

float Input::Horizontal() const {
    float h = 0;
    if (IsDown(Key::Left) || IsDown(Key::A)) h -= 1;
    if (IsDown(Key::Right) || IsDown(Key::D)) h += 1;
    if (IsDown(PadButton::DPadLeft)) h -= 1;
    if (IsDown(PadButton::DPadRight)) h += 1;
    // Past the dead zone the stick's travel counts from zero, so a light push steers gently.
    const float x = Axis(PadAxis::LeftX);
    // With a dead zone of 0.2, a stick at 0.6 adds (0.6 - 0.2) / 0.8 = 0.5, and one at -1 adds the
    // full -1.
    if (std::fabs(x) > kDeadZone) h += (x - std::copysign(kDeadZone, x)) / (1 - kDeadZone);
    return std::clamp(h, -1.f, 1.f);
}

void Input::ReleaseAll(double now) {
    auto release = [&](Sample::Kind kind, int code) { Push({kind, now, code, 0, {}, false}, now); };
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i]) release(Sample::Kind::KeyUp, static_cast<int>(i));
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]) release(Sample::Kind::PadUp, static_cast<int>(i));
    for (size_t i = 0; i < axes_.size(); ++i)
        if (axes_[i] != 0) release(Sample::Kind::PadMove, static_cast<int>(i));
}

std::vector<Sample> Input::History() const {
    std::vector<Sample> out;
    out.reserve(ring_.size());
    if (ring_.size() < kHistory) return ring_;
    // With next_ at 3 the order is 3 to 511, then 0 to 2.
    out.insert(out.end(), ring_.begin() + static_cast<std::ptrdiff_t>(next_), ring_.end());
    out.insert(out.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(next_));
    return out;
}

int Input::AddListener(Listener listener) {
    (dispatching_ ? added_ : listeners_).push_back({nextListener_, std::move(listener), true});
    return nextListener_++;
}

void Input::RemoveListener(int id) {
    // Nothing in added_ is being called, so it can be erased at once; entries of listeners_ are
    // only marked while a Push runs.
    std::erase_if(added_, [id](const Entry& l) { return l.id == id; });
    for (auto& l : listeners_)
        if (l.id == id) l.alive = false;
    if (!dispatching_) std::erase_if(listeners_, [](const Entry& l) { return !l.alive; });
}

}  // namespace engine::input
