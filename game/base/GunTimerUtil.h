// The timer service: runs TimeEvents when game time reaches them. Events due in the same frame
// run latest-scheduled first; an event scheduled during a frame is first examined in the next
// one (so a delay of 0 runs next frame); game time stands still at time scale 0, so delayed
// events wait out a pause.
// A persistent singleton component. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "game/base/MonoSingleton.h"
#include "game/base/TimeEvent.h"

class GunTimerUtil : public MonoSingleton<GunTimerUtil> {
public:
    // Ignored when the event's times is 0; otherwise excuteTime = now + delay and it is appended.
    void AddTimeEvent(const std::shared_ptr<TimeEvent>& tEvent);
    void RemoveTimeEvent(const std::shared_ptr<TimeEvent>& tEvent);
    // Convenience for the common single run.
    std::shared_ptr<TimeEvent> After(float delay, std::function<void()> action);
    size_t scheduledCount() const;

protected:
    void OnAwake() override;
    void Update() override;

private:
    std::vector<std::shared_ptr<TimeEvent>> timeEventList;
    bool walking_ = false;
};
