// One delayed (optionally repeated) callback in scaled game time, scheduled with the timer
// service. Held by shared_ptr: by whoever made it, and by the service while it is scheduled.
// Main thread only.
#pragma once
#include <functional>
#include <memory>

class TimeEvent {
public:
    TimeEvent(float _delay, std::function<void()> _action, int _times = 1, float _interval = 1)
        : delay(_delay), action(std::move(_action)), times(_times), interval(_interval) {}

    static std::shared_ptr<TimeEvent> Make(float delay, std::function<void()> action, int times = 1,
                                           float interval = 1) {
        return std::make_shared<TimeEvent>(delay, std::move(action), times, interval);
    }

    // excuteTime = game time now + delayTime.
    void SetExcuteTime(float delayTime);

    float delay;
    std::function<void()> action;
    int times;  // runs left; a negative count repeats without end
    float excuteTime = 0;
    float interval;

private:
    friend class GunTimerUtil;
    int scheduledFrame = -1;  // examined from the frame after it was scheduled
};
