/*
 * Converts 100 ns tick counts to calendar fields and back, and supplies the current time from the
 * system or from a frozen value. The DateTime getters and month arithmetic rest on two inverse day
 * conversions. The clock functions share three atomics: the flag that selects the frozen clock,
 * its local ticks, and the seconds added to the steady clock. On the system path local time is
 * derived from UTC; on the frozen path UTC is derived from local time.
 */
#include "engine/core/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {
namespace {
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochDays = 719162;

// Howard Hinnant's days-from-civil, shifted to day 0 = 0001-01-01.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the last months of the previous year, which puts the leap day
    // at the end of the counted year. 0001-01-01 becomes year 0 with doy 306, and 306 - 719468 +
    // 719162 gives day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468 + kUnixEpochDays;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z -= kUnixEpochDays;
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out leap days, so the last day of a four-year run stays in its year: doe
    // 1460 gives (1460 - 1) / 365 = 3, not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::atomic<bool> g_fake{false};
std::atomic<int64_t> g_fakeTicks{0};
std::atomic<double> g_steadySkip{0};
}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int ms) {
    if (year < 1) year = 1;
    if (year > 9999) year = 9999;
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    if (day < 1) day = 1;
    // Clamped after year and month, since the limit depends on both: 30 February 2023 becomes the
    // 28th. The time parts are added unclamped, so hour 24 lands on the next midnight.
    if (day > DaysInMonth(year, month)) day = DaysInMonth(year, month);
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    int64_t secs = days * 86400 + hour * 3600LL + minute * 60LL + second;
    return DateTime(secs * kTicksPerSecond + ms * 10'000LL);
}

void DateTime::Civil(int& y, int& m, int& d) const { CivilFromDays(DayNumber(), y, m, d); }
int DateTime::Year() const { int y, m, d; Civil(y, m, d); return y; }
int DateTime::Month() const { int y, m, d; Civil(y, m, d); return m; }
int DateTime::Day() const { int y, m, d; Civil(y, m, d); return d; }

int DateTime::DayOfYear() const {
    int y, m, d;
    Civil(y, m, d);
    return static_cast<int>(DayNumber() - DaysFromCivil(y, 1, 1)) + 1;
}

int DateTime::DayOfWeek() const { return static_cast<int>((DayNumber() + 1) % 7); }  // 0001-01-01 was a Monday

DateTime DateTime::AddSeconds(double s) const {
    return DateTime(ticks_ + static_cast<int64_t>(std::llround(s * kTicksPerSecond)));
}

DateTime DateTime::AddMonths(int months) const {
    int y, m, d;
    Civil(y, m, d);
    // Months count from zero so that the division carries into years: December 2023 plus 1 is
    // 24288, which gives 2024 and month 1.
    int total = (y * 12 + (m - 1)) + months;
    int ny = total / 12, nm = total % 12 + 1;
    int64_t timeOfDay = ticks_ % kTicksPerDay;
    DateTime date = FromParts(ny, nm, d);
    return DateTime(date.ticks_ + timeOfDay);
}

int64_t DateTime::ToUnixMillisAsUtc() const { return (ticks_ - kUnixEpochDays * kTicksPerDay) / 10'000; }
DateTime DateTime::FromUnixMillisAsUtc(int64_t ms) { return DateTime(ms * 10'000 + kUnixEpochDays * kTicksPerDay); }

std::string DateTime::ToIsoString() const {
    int y, m, d;
    Civil(y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, Hour(), Minute(), Second());
    return buf;
}

int64_t Clock::UtcOffsetSeconds() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

DateTime Clock::UtcNow() {
    // The frozen value is local time, so the offset is taken off; that offset still comes from the
    // system's zone and present date.
    if (g_fake) return DateTime(g_fakeTicks.load()).AddSeconds(-static_cast<double>(UtcOffsetSeconds()));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
    return DateTime::FromUnixMillisAsUtc(ms);
}

DateTime Clock::Now() {
    if (g_fake) return DateTime(g_fakeTicks.load());
    return UtcNow().AddSeconds(static_cast<double>(UtcOffsetSeconds()));
}

int64_t Clock::UnixMillis() { return UtcNow().ToUnixMillisAsUtc(); }

double Clock::SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() +
           g_steadySkip.load();
}

void Clock::Set(DateTime local) {
    // Ticks are stored before the flag, so a reader that sees the flag set does not pick up older
    // ticks.
    g_fakeTicks = local.Ticks();
    g_fake = true;
}
void Clock::Advance(double seconds) {
    if (!g_fake) Set(Now());
    g_steadySkip = g_steadySkip.load() + seconds;
    g_fakeTicks += static_cast<int64_t>(std::llround(seconds * DateTime::kTicksPerSecond));
}
// g_steadySkip is kept, so SteadySeconds does not drop back by the seconds already advanced.
void Clock::UseSystem() { g_fake = false; }
bool Clock::IsFake() { return g_fake; }

}  // namespace engine
