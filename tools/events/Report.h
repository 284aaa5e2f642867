// The game's health read from the event store: plays started and finished per song, deaths and
// relives, the funnel from first launch through the tutorial to the third song, ad impressions
// and revenue per day by format, and the revenue milestones reached. Queried from ClickHouse
// (deduplicated with FINAL), written as a text summary, a JSON copy of the same figures and PNG
// charts drawn by gnuplot. One thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace events {

class ClickHouse;

struct ReportFigures {
    struct Song {
        int64_t song = 0;
        int64_t started = 0;   // the player tapped to play
        int64_t finished = 0;  // the result screen opened at 100 %
        int64_t deaths = 0;    // the relive offer opened
        int64_t relives = 0;   // the relive button was pressed
    };
    struct Funnel {
        int64_t launched = 0;  // installs seen in the period
        int64_t tutorialStarted = 0;   // the tutorial's HUD came up
        int64_t tutorialFinished = 0;  // the tutorial song's result showed 100 %
        int64_t songs[3] = {0, 0, 0};  // installs that started at least 1, 2, 3 songs besides the tutorial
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

    int days = 7;
    int64_t events = 0;
    std::vector<Song> songs;
    Funnel funnel;
    std::vector<AdDay> ads;
    std::vector<Milestone> milestones;
};

// The figures of the last `days` days (UTC), each event counted once.
ReportFigures QueryReport(const ClickHouse& store, int days);
std::string SummaryText(const ReportFigures& f);
std::string FiguresJson(const ReportFigures& f);
// Writes plays.png, deaths.png, funnel.png, ad_impressions.png, ad_revenue.png and
// milestones.png into `dir` through gnuplot. Throws std::runtime_error when gnuplot is missing
// or fails, naming the chart.
void WriteCharts(const ReportFigures& f, const std::filesystem::path& dir);

}  // namespace events
