// Wall-clock time. `DateTime` is a calendar moment in local time counted in 100 ns ticks from
// 0001-01-01 (the tick count is what stored dates use); `Clock` is the only reader of the system
// clock, and tests replace it with a settable one. Main thread only (Now, UnixMillis and
// SteadySeconds are also safe on other threads while nobody sets the clock).
#pragma once
#include <cstdint>
#include <string>

namespace engine {

class DateTime {
public:
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;

    constexpr DateTime() = default;
    constexpr explicit DateTime(int64_t ticks) : ticks_(ticks) {}
    // Out-of-range parts are clamped into a valid date rather than failing.
    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int millisecond = 0);
    static constexpr DateTime MinValue() { return DateTime(0); }

    int64_t Ticks() const { return ticks_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / (kTicksPerSecond * 3600) % 24); }
    int Minute() const { return static_cast<int>(ticks_ / (kTicksPerSecond * 60) % 60); }
    int Second() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / 10'000 % 1000); }
    int DayOfYear() const;  // 1..366
    int DayOfWeek() const;  // 0 = Sunday
    DateTime Date() const { return DateTime(ticks_ - ticks_ % kTicksPerDay); }
    int64_t DayNumber() const { return ticks_ / kTicksPerDay; }

    DateTime AddSeconds(double s) const;
    DateTime AddDays(double d) const { return AddSeconds(d * 86400.0); }
    // Calendar months: the day is clamped to the length of the target month (Jan 31 + 1 = Feb 28/29).
    DateTime AddMonths(int months) const;
    // Seconds from `other` to this moment.
    double SecondsSince(DateTime other) const {
        return static_cast<double>(ticks_ - other.ticks_) / kTicksPerSecond;
    }
    auto operator<=>(const DateTime&) const = default;

    // Unix milliseconds of this moment read as UTC.
    int64_t ToUnixMillisAsUtc() const;
    static DateTime FromUnixMillisAsUtc(int64_t ms);

    std::string ToIsoString() const;  // "yyyy-MM-ddTHH:mm:ss" for logs

private:
    void Civil(int& y, int& m, int& d) const;
    int64_t ticks_ = 0;
};

class Clock {
public:
    static DateTime Now();     // local time
    static DateTime UtcNow();
    static int64_t UnixMillis();
    // Local offset from UTC at the current moment, in seconds.
    static int64_t UtcOffsetSeconds();
    // Seconds on a clock that only moves forward (a calendar clock set back or forward by the
    // system does not move it): what timeouts and stall watchdogs measure. It keeps running
    // while the calendar is frozen by Set (tests freeze dates, not the network's time); Advance
    // moves it on as well.
    static double SteadySeconds();

    // Test control: freeze the clock at `local` (it then moves only by Advance).
    static void Set(DateTime local);
    static void Advance(double seconds);
    static void UseSystem();
    static bool IsFake();
};

}  // namespace engine
