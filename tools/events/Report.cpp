/*
 * Turns stored events into one ReportFigures value and renders that value three ways. QueryReport
 * runs the queries, each over the subquery that Events builds, so they share one period and one
 * way of filtering. SummaryText, FiguresJson and WriteCharts read the filled struct and need no
 * store. For the pictures, Charts shapes the figures into tables, Script writes the gnuplot
 * commands for one of them, and WriteCharts runs gnuplot once per chart.
 */
#include "tools/events/Report.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/events/ClickHouse.h"
#include "tools/events/Process.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace events {

namespace {

// Matched against the 'songname' parameter: the funnel keeps this song out of its song counts, and
// the summary and charts label it.
constexpr int kTutorialSong = 1008;

// Every figure reads the period's events once each: FINAL folds the copies a resent batch left.
std::string Events(int days, const std::string& where) {
    // The window rolls back from the present moment, 604800 seconds for 7 days, so its oldest
    // calendar day is usually a partial one. The parentheses around `where` keep an OR inside it
    // from escaping the time limit.
    return "(SELECT * FROM shooter.events FINAL WHERE time >= now() - " + std::to_string(days * 86400) + " AND (" +
           where + "))";
}

std::vector<json> Rows(const ClickHouse& store, const std::string& sql) {
    std::vector<json> out;
    // Each line from the store has to be one complete JSON value; json::parse throws on anything
    // else.
    for (const auto& line : store.Rows(sql)) out.push_back(json::parse(line));
    return out;
}

void QuerySongs(const ClickHouse& store, ReportFigures& f) {
    // The inner SELECT pulls the numbers out of the params text and the outer one counts per song.
    // These are counts of events, not of players: two taps on play add 2 to started. A result
    // screen at 99 percent is not a finish. An event without a 'songname' extracts as 0 and lands
    // under song 0.
    const std::string sql =
        "SELECT song, countIf(name = 'click_ingame_taptoplay') AS started,"
        " countIf(name = 'enter_overpage' AND percent >= 100) AS finished,"
        " countIf(name = 'enter_revive') AS deaths, countIf(name = 'click_revive') AS relives"
        " FROM (SELECT name, visitParamExtractInt(params, 'songname') AS song,"
        " visitParamExtractInt(params, 'percent') AS percent FROM " +
        Events(f.days,
               "service = 'product' AND kind = 'track' AND name IN ('click_ingame_taptoplay', 'enter_overpage', "
               "'enter_revive', 'click_revive')") +
        ") GROUP BY song ORDER BY song";
    // The keys are the column aliases of the query and the order is that of the fields in
    // ReportFigures::Song; change them together.
    for (const auto& r : Rows(store, sql))
        f.songs.push_back({r["song"], r["started"], r["finished"], r["deaths"], r["relives"]});
}

void QueryFunnel(const ClickHouse& store, ReportFigures& f) {
    const std::string tutorial = std::to_string(kTutorialSong);
    // The inner SELECT makes one row per device: max() over a comparison is 1 when at least one
    // event matched, and uniqExactIf counts different songs, not taps. A device that tapped play
    // on songs 5, 5, 6 and the tutorial has songs = 2, so it counts in song1 and song2 but not in
    // song3. The steps are tested independently, so a device can count for a song without having
    // finished the tutorial within the period.
    const std::string sql =
        "SELECT count() AS launched, countIf(tutorialStarted) AS tutorialStarted,"
        " countIf(tutorialFinished) AS tutorialFinished, countIf(songs >= 1) AS song1,"
        " countIf(songs >= 2) AS song2, countIf(songs >= 3) AS song3"
        " FROM (SELECT device_id, max(name = 'nu_enter_ingame') AS tutorialStarted,"
        " max(name = 'enter_overpage' AND visitParamExtractInt(params, 'songname') = " +
        tutorial + " AND visitParamExtractInt(params, 'percent') >= 100) AS tutorialFinished,"
        " uniqExactIf(visitParamExtractInt(params, 'songname'), name = 'click_ingame_taptoplay'"
        " AND visitParamExtractInt(params, 'songname') != " +
        tutorial + ") AS songs FROM " + Events(f.days, "1") + " GROUP BY device_id)";
    // The outer query aggregates without GROUP BY, so there is a single row to copy.
    for (const auto& r : Rows(store, sql)) {
        f.funnel.launched = r["launched"];
        f.funnel.tutorialStarted = r["tutorialStarted"];
        f.funnel.tutorialFinished = r["tutorialFinished"];
        f.funnel.songs[0] = r["song1"];
        f.funnel.songs[1] = r["song2"];
        f.funnel.songs[2] = r["song3"];
    }
    // The condition "1" lets every event of the period through, including kinds that no other
    // figure uses.
    for (const auto& r : Rows(store, "SELECT count() AS n FROM " + Events(f.days, "1"))) f.events = r["n"];
}

// Each paid impression is reported once to the event service as "ad_impression", mediated and
// native alike, with its format and value.
void QueryAds(const ClickHouse& store, ReportFigures& f) {
    // The day is turned into yyyy-mm-dd text, which sorts in date order both here and in AdTable's
    // map. An impression whose params lack 'ad_format' is grouped under an empty format.
    const std::string sql =
        "SELECT toString(toDate(time)) AS day, visitParamExtractString(params, 'ad_format') AS format,"
        " count() AS impressions, sum(visitParamExtractFloat(params, 'value')) AS revenue FROM " +
        Events(f.days, "service = 'event' AND name = 'ad_impression'") + " GROUP BY day, format ORDER BY day, format";
    for (const auto& r : Rows(store, sql)) f.ads.push_back({r["day"], r["format"], r["impressions"], r["revenue"]});
}

void QueryMilestones(const ClickHouse& store, ReportFigures& f) {
    // The anchors ^ and $ make the whole name match, so a longer name that merely contains one of
    // these is left out. An install that reports the same milestone twice adds 2 to reached and 1
    // to installs.
    const std::string sql = "SELECT name, count() AS reached, uniqExact(device_id) AS installs FROM " +
                            Events(f.days,
                                   "service = 'event' AND match(name, "
                                   "'^Total_Ads_Revenue_00[1-5]$|^AdLTV_OneDay_Top[0-9]+Percent$')") +
                            " GROUP BY name ORDER BY name";
    for (const auto& r : Rows(store, sql)) f.milestones.push_back({r["name"], r["reached"], r["installs"]});
}

// Four decimals keep small sums visible: 0.0023 would read 0.00 with two.
std::string Money(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// A gnuplot data block: the first column names the row, the rest are the series.
struct Table {
    // Each row needs one value per series, in the same order, because Script addresses the values
    // by column number.
    std::vector<std::string> series;
    std::vector<std::pair<std::string, std::vector<double>>> rows;
    // Tab-separated text with a header line. Series names and labels are quoted so that one with a
    // space, such as "tutorial started", stays a single column.
    std::string Text() const {
        std::string t = "label";
        for (const auto& s : series) t += "\t\"" + s + "\"";
        t += "\n";
        for (const auto& [label, values] : rows) {
            t += "\"" + label + "\"";
            for (double v : values) t += "\t" + std::to_string(v);
            t += "\n";
        }
        return t;
    }
};

struct Chart {
    // `file` is relative to the output directory, and its stem also names the chart's data, script
    // and log files.
    std::string file, title, xlabel, ylabel;
    Table table;
};

std::string Script(const Chart& c, const fs::path& dir, const fs::path& data) {
    std::ostringstream s;
    s << "set terminal pngcairo size 960,540 font 'DejaVu Sans,11'\n"
      << "set output '" << (dir / c.file).string() << "'\n"
      << "set title '" << c.title << "'\n"
      << "set xlabel '" << c.xlabel << "'\nset ylabel '" << c.ylabel << "'\n"
      << "set grid ytics\nset key outside right top\nset yrange [0:*]\n";
    // With no rows there is nothing to draw bars from, and AdTable may not even have a series to
    // name. The fixed ranges give the message a place, and the line at 2 lies above the visible 0
    // to 1, so it satisfies the plot command without showing.
    if (c.table.rows.empty()) {
        s << "unset xtics\nunset ytics\nset xrange [0:1]\nset yrange [0:1]\n"
          << "set label 'no events in the period' at 0.5,0.5 center\nplot 2 notitle\n";
        return s.str();
    }
    s << "set style data histograms\nset style histogram clustered gap 1\nset style fill solid 0.85 border -1\n"
      << "set boxwidth 0.9\nset xtics rotate by -30\n";
    s << "plot ";
    for (size_t i = 0; i < c.table.series.size(); ++i) {
        if (i) s << ", ";
        // gnuplot counts columns from 1 and column 1 holds the labels, so series 0 is read from
        // column 2. The first series alone sets the axis labels, and the legend text comes from
        // the header line.
        s << "'" << data.string() << "' using " << i + 2 << (i == 0 ? ":xtic(1)" : "") << " title columnheader";
    }
    s << "\n";
    return s.str();
}

// Days down, formats across; a format missing on a day is 0 there.
Table AdTable(const ReportFigures& f, bool revenue) {
    // The formats of all days are collected before a row is built, so the rows share the same
    // columns. If one day has 10 of format A and the next has 4 of format B, the rows are 10, 0
    // and 0, 4. The sorted containers fix the order of both days and formats.
    std::set<std::string> formats;
    std::map<std::string, std::map<std::string, double>> byDay;
    for (const auto& a : f.ads) {
        formats.insert(a.format);
        byDay[a.day][a.format] += revenue ? a.revenue : static_cast<double>(a.impressions);
    }
    Table t;
    t.series.assign(formats.begin(), formats.end());
    for (const auto& [day, values] : byDay) {
        std::vector<double> row;
        for (const auto& format : t.series) row.push_back(values.count(format) ? values.at(format) : 0.0);
        t.rows.push_back({day, row});
    }
    return t;
}

std::vector<Chart> Charts(const ReportFigures& f) {
    const std::string period = " (last " + std::to_string(f.days) + " days)";
    Chart plays{"plays.png", "Plays per song" + period, "song", "plays", {{"started", "finished"}, {}}};
    Chart deaths{"deaths.png", "Deaths and relives per song" + period, "song", "count", {{"deaths", "relives"}, {}}};
    for (const auto& s : f.songs) {
        const std::string label = std::to_string(s.song) + (s.song == kTutorialSong ? " (tutorial)" : "");
        plays.table.rows.push_back({label, {double(s.started), double(s.finished)}});
        deaths.table.rows.push_back({label, {double(s.deaths), double(s.relives)}});
    }
    Chart funnel{"funnel.png", "From first launch to the third song" + period, "", "installs", {{"installs"}, {}}};
    // Without a launch the table stays empty, and Script draws its notice instead of six bars of
    // height zero.
    if (f.funnel.launched > 0) {
        const auto& u = f.funnel;
        funnel.table.rows = {{"launched", {double(u.launched)}},
                             {"tutorial started", {double(u.tutorialStarted)}},
                             {"tutorial finished", {double(u.tutorialFinished)}},
                             {"1st song", {double(u.songs[0])}},
                             {"2nd song", {double(u.songs[1])}},
                             {"3rd song", {double(u.songs[2])}}};
    }
    // Both ad charts come from the same rows of f.ads; the flag picks which number fills the
    // table.
    Chart impressions{"ad_impressions.png", "Ad impressions per day by format" + period, "day (UTC)", "impressions",
                      AdTable(f, false)};
    Chart revenue{"ad_revenue.png", "Ad revenue per day by format" + period, "day (UTC)", "US dollars",
                  AdTable(f, true)};
    Chart milestones{"milestones.png", "Revenue milestones reached" + period, "", "count",
                     {{"reached", "installs"}, {}}};
    for (const auto& m : f.milestones)
        milestones.table.rows.push_back({m.name, {double(m.reached), double(m.installs)}});
    return {plays, deaths, funnel, impressions, revenue, milestones};
}

}  // namespace

// The queries run one after another and each evaluates now() for itself, so events that arrive
// meanwhile can appear in a later figure and not in an earlier one.
ReportFigures QueryReport(const ClickHouse& store, int days) {
    ReportFigures f;
    f.days = days;
    QuerySongs(store, f);
    QueryFunnel(store, f);
    QueryAds(store, f);
    QueryMilestones(store, f);
    return f;
}

std::string SummaryText(const ReportFigures& f) {
    std::ostringstream s;
    s << "Events of the last " << f.days << " days (UTC), each counted once: " << f.events << "\n\n";
    s << "Plays per song (started / finished / deaths / relives):\n";
    if (f.songs.empty()) s << "  none\n";
    for (const auto& p : f.songs)
        s << "  song " << p.song << (p.song == kTutorialSong ? " (tutorial)" : "") << ": " << p.started << " / "
          << p.finished << " / " << p.deaths << " / " << p.relives << "\n";
    const auto& u = f.funnel;
    s << "\nFunnel (installs): launched " << u.launched << ", tutorial started " << u.tutorialStarted
      << ", tutorial finished " << u.tutorialFinished << ", 1st song " << u.songs[0] << ", 2nd song " << u.songs[1]
      << ", 3rd song " << u.songs[2] << "\n";
    s << "\nAd impressions and revenue (USD) per day and format:\n";
    if (f.ads.empty()) s << "  none\n";
    // Totals per format build up while the daily lines are printed. Without ad rows the map stays
    // empty and no total line follows "none".
    std::map<std::string, std::pair<int64_t, double>> total;
    for (const auto& a : f.ads) {
        s << "  " << a.day << " " << a.format << ": " << a.impressions << " impressions, " << Money(a.revenue)
          << "\n";
        total[a.format].first += a.impressions;
        total[a.format].second += a.revenue;
    }
    for (const auto& [format, t] : total)
        s << "  total " << format << ": " << t.first << " impressions, " << Money(t.second) << "\n";
    s << "\nRevenue milestones reached (times / installs):\n";
    if (f.milestones.empty()) s << "  none\n";
    for (const auto& m : f.milestones) s << "  " << m.name << ": " << m.reached << " / " << m.installs << "\n";
    return s.str();
}

std::string FiguresJson(const ReportFigures& f) {
    json j = {{"days", f.days}, {"events", f.events}};
    // Set to an array explicitly, because an untouched json value would be written as null instead
    // of [] when there are no songs. The same holds for ads and milestones below.
    j["songs"] = json::array();
    for (const auto& s : f.songs)
        j["songs"].push_back({{"song", s.song},
                              {"started", s.started},
                              {"finished", s.finished},
                              {"deaths", s.deaths},
                              {"relives", s.relives}});
    const auto& u = f.funnel;
    j["funnel"] = {{"launched", u.launched},
                   {"tutorialStarted", u.tutorialStarted},
                   {"tutorialFinished", u.tutorialFinished},
                   {"songs", {u.songs[0], u.songs[1], u.songs[2]}}};
    j["ads"] = json::array();
    for (const auto& a : f.ads)
        j["ads"].push_back(
            {{"day", a.day}, {"format", a.format}, {"impressions", a.impressions}, {"revenue", a.revenue}});
    j["milestones"] = json::array();
    for (const auto& m : f.milestones)
        j["milestones"].push_back({{"name", m.name}, {"reached", m.reached}, {"installs", m.installs}});
    return j.dump(2) + "\n";
}

void WriteCharts(const ReportFigures& f, const fs::path& dir) {
    // Looked up before any directory or file is made, so a missing gnuplot leaves nothing behind.
    const fs::path gnuplot = FindProgram("gnuplot");
    if (gnuplot.empty())
        throw std::runtime_error("gnuplot is not installed (Debian package gnuplot-nox); the charts were not drawn");
    const fs::path work = dir / "chart-data";
    fs::create_directories(work);
    for (const auto& c : Charts(f)) {
        const fs::path stem = work / fs::path(c.file).stem();
        const fs::path data = stem.string() + ".dat", script = stem.string() + ".gp", log = stem.string() + ".log";
        // The unnamed stream closes at the end of the statement, so the data is on file before
        // gnuplot opens it. The script on the next line relies on the same.
        std::ofstream(data) << c.table.Text();
        std::ofstream(script) << Script(c, dir, data);
        // Run appends to the log, so the one from an earlier report has to go or Tail could quote
        // its lines.
        fs::remove(log);
        // An exit status of 0 is not enough; the picture must exist too. The first failure ends
        // the loop, and charts drawn before it stay in place.
        if (Run({gnuplot.string(), script.string()}, log) != 0 || !fs::exists(dir / c.file))
            throw std::runtime_error("gnuplot failed on " + c.file + ":\n" + Tail(log, 5));
    }
}

}  // namespace events
