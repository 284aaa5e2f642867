// The game's health read from the event store over whole UTC days: plays started and finished
// per song (by name), deaths and relives, the funnel of the installs first launched in the period
// (each step among those who took the one before), ad impressions and revenue per day by format,
// the revenue milestones, and what a producer asks first: daily active devices, revenue per daily
// active device, day-1 and day-7 retention and session length, by app version and platform.
// Each query reads the period's day partitions only and counts each (device, seq) once (a resent
// batch's copies fold there, never with FINAL over the table). Written as a text summary, a JSON
// copy of the same figures and PNG charts drawn by gnuplot. One thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace events {

class ClickHouse;

struct ReportPeriod {
    std::string first, last;  // yyyy-mm-dd, UTC, both included
    int days = 7;
    bool lastIsToday = false;  // the last day is not over: its figures are so far
    // `days` whole days ending with `last` ("" or "yesterday": yesterday, UTC; "today": today so
    // far; else yyyy-mm-dd). Throws std::invalid_argument on a date it cannot read.
    static ReportPeriod Ending(const std::string& last, int days);
};

struct ReportFigures {
    struct Song {
        int64_t song = 0;
        std::string name;      // from the song table; empty when it does not know the id
        int64_t started = 0;   // the player tapped to play
        int64_t finished = 0;  // the result screen opened at 100 %
        int64_t deaths = 0;    // the relive offer opened
        int64_t relives = 0;   // the relive button was pressed
    };
    // Installs first launched in the period; each step counts those that took every step before.
    struct Funnel {
        int64_t launched = 0;
        int64_t tutorialStarted = 0;   // the tutorial's HUD came up
        int64_t tutorialFinished = 0;  // the tutorial song's result showed 100 %
        int64_t songs[3] = {0, 0, 0};  // then started 1, 2, 3 songs besides the tutorial
    };
    struct AdDay {
        std::string day;  // yyyy-mm-dd, UTC
        std::string format;
        int64_t impressions = 0;
        double revenue = 0;  // US dollars
    };
    struct Milestone {
        std::string name;  // Total_Ads_Revenue_00N or AdLTV_OneDay_TopNNPercent
        int64_t reached = 0;
        int64_t installs = 0;
    };
    // One day of one build on one platform.
    struct Daily {
        std::string day, appVersion, platform;
        int64_t activeDevices = 0;
        double revenue = 0;
        double RevenuePerActive() const {
            return activeDevices ? revenue / static_cast<double>(activeDevices) : 0;
        }
    };
    // One build on one platform over the period. Retention counts the installs first launched on a
    // day whose next (seventh) day is in the period too; the build is the one of the first launch.
    struct Build {
        std::string appVersion, platform;
        int64_t day1Cohort = 0, day1Retained = 0, day7Cohort = 0, day7Retained = 0;
        int64_t sessions = 0;              // launches with at least one event in the period
        double averageSessionSeconds = 0;  // first to last event of a launch
        double medianSessionSeconds = 0;
    };

    ReportPeriod period;
    int64_t events = 0;
    std::vector<Song> songs;
    Funnel funnel;
    std::vector<AdDay> ads;
    std::vector<Milestone> milestones;
    std::vector<Daily> daily;
    std::vector<Build> builds;
};

// Song id -> name from a song table (tab-separated, a header naming "id" and "name"), as
// assets/content/tables/songTable.txt is. Throws std::runtime_error when it cannot be read.
std::map<int64_t, std::string> ReadSongNames(const std::filesystem::path& songTable);

// The queries the report runs, in order, each with the name it is timed under (for the bench).
std::vector<std::pair<std::string, std::string>> ReportQueries(const ReportPeriod& period);
ReportFigures QueryReport(const ClickHouse& store, const ReportPeriod& period,
                          const std::map<int64_t, std::string>& songNames = {});
std::string SummaryText(const ReportFigures& f);
std::string FiguresJson(const ReportFigures& f);
// Writes plays.png, deaths.png, funnel.png, ad_impressions.png, ad_revenue.png, milestones.png,
// active_devices.png, revenue_per_active.png, retention.png and sessions.png into `dir` through
// gnuplot. Throws std::runtime_error when gnuplot is missing or fails, naming the chart.
void WriteCharts(const ReportFigures& f, const std::filesystem::path& dir);

}  // namespace events
