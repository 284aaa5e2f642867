#include "game/base/GunTimerUtil.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"

ENGINE_COMPONENT(GunTimerUtil);

void TimeEvent::SetExcuteTime(float delayTime) {
    excuteTime = engine::Time::time() + delayTime;
}

// Room for every pooled effect of a busy song to be scheduled at once, so a play never grows it.
void GunTimerUtil::OnAwake() {
    timeEventList.reserve(512);
}

void GunTimerUtil::AddTimeEvent(const std::shared_ptr<TimeEvent>& e) {
    if (!e || e->times == 0) return;
    e->SetExcuteTime(e->delay);
    e->scheduledFrame = engine::Time::frameCount();
    timeEventList.push_back(e);
}

void GunTimerUtil::RemoveTimeEvent(const std::shared_ptr<TimeEvent>& e) {
    auto it = std::find(timeEventList.begin(), timeEventList.end(), e);
    if (it == timeEventList.end()) return;
    if (walking_)
        it->reset();  // the walk below compacts afterwards
    else
        timeEventList.erase(it);
}

std::shared_ptr<TimeEvent> GunTimerUtil::After(float delay, std::function<void()> action) {
    auto e = TimeEvent::Make(delay, std::move(action), 1, 1);
    AddTimeEvent(e);
    return e;
}

size_t GunTimerUtil::scheduledCount() const {
    return static_cast<size_t>(
        std::count_if(timeEventList.begin(), timeEventList.end(), [](auto& e) { return e != nullptr; }));
}

void GunTimerUtil::Update() {
    const float now = engine::Time::time();
    const int frame = engine::Time::frameCount();
    walking_ = true;
    // Last to first: of the events due together, the one scheduled latest runs first. Events
    // added by an action land beyond the starting index and wait for the next frame.
    for (size_t i = timeEventList.size(); i-- > 0;) {
        std::shared_ptr<TimeEvent> e = timeEventList[i];
        if (!e || e->scheduledFrame >= frame || e->excuteTime > now) continue;
        if (e->action) {
            try {
                e->action();
            } catch (...) {
                engine::Engine::LogException(this, "a timer action", std::current_exception());
            }
        }
        e->times -= 1;
        if (e->times != 0) {
            e->excuteTime = now + e->interval;
        } else if (i < timeEventList.size() && timeEventList[i] == e) {
            timeEventList[i].reset();
        }
    }
    walking_ = false;
    std::erase(timeEventList, nullptr);
}
