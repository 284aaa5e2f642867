/*
 * Turns the stored events of a range of UTC days into figures, and the figures into a text
 * summary, JSON and gnuplot charts. ReportQueries builds one SELECT per section; QueryReport runs
 * them at the same time and fills a ReportFigures, from which SummaryText, FiguresJson and
 * WriteCharts all read, so the three agree. Query names and column aliases tie the SQL to the code
 * that reads the answers and must change together. An event may be stored more than once, so event
 * counts go by the pair of device_id and seq rather than by rows.
 */
#include "tools/events/Report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "engine/core/Clock.h"
#include "tools/events/ClickHouse.h"
#include "tools/events/Process.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace events {

namespace {

// FunnelSql waits for this song to be finished and leaves it out of the songs started; SongLabel
// marks it.
constexpr int kTutorialSong = 1008;

// Adds the quotes but escapes nothing, so the text must hold no quote. The days
// ReportPeriod::Ending writes are digits and dashes.
std::string Quote(const std::string& day) {
    return "'" + day + "'";
}

// The period's rows: its day partitions alone (the partition key is the UTC day of `time`).
std::string Range(const ReportPeriod& p) {
    // Half open: with the 1st as first day and the 7th as last, it runs from midnight on the 1st
    // up to, but not including, midnight on the 8th, as 86400 seconds are added to the start of
    // the last day. UTC is named so that the server's own time zone does not move the limits.
    return "time >= toDateTime(" + Quote(p.first + " 00:00:00") + ", 'UTC') AND time < toDateTime(" +
           Quote(p.last + " 00:00:00") + ", 'UTC') + 86400";
}

// A line that is not valid JSON throws, and QueryReport passes that on to its caller.
std::vector<json> Rows(const ClickHouse& store, const std::string& sql) {
    std::vector<json> out;
    for (const auto& line : store.Rows(sql)) out.push_back(json::parse(line));
    return out;
}

// The names SongsSql counts. One added there but not here would be filtered out first and its
// column would stay 0.
const char* kPlayEvents =
    "service = 'product' AND kind = 'track' AND name IN ('click_ingame_taptoplay', 'enter_overpage', "
    "'enter_revive', 'click_revive')";

// Counts distinct events: an install whose stored sequence numbers are 1, 2, 2, 3 adds 3.
std::string EventsSql(const ReportPeriod& p) {
    // Per install first: each install's sequence numbers are few, so the copies fold in small sets
    // spread over every thread.
    return "SELECT sum(n) AS n FROM (SELECT device_id, uniqExact(seq) AS n FROM shooter.events WHERE " +
           Range(p) + " GROUP BY device_id)";
}

// The inner SELECT takes song and percent out of the parameters once; the outer one counts
// distinct events per song, so a resent copy adds nothing. Reaching the end page counts as
// finished only from 100 percent: a play that ends at 60 is in started but not in finished. An
// event without a songname is extracted as song 0.
std::string SongsSql(const ReportPeriod& p) {
    return "SELECT song, uniqExactIf(device_id, seq, name = 'click_ingame_taptoplay') AS started,"
           " uniqExactIf(device_id, seq, name = 'enter_overpage' AND percent >= 100) AS finished,"
           " uniqExactIf(device_id, seq, name = 'enter_revive') AS deaths,"
           " uniqExactIf(device_id, seq, name = 'click_revive') AS relives"
           " FROM (SELECT device_id, seq, name, visitParamExtractInt(params, 'songname') AS song,"
           " visitParamExtractFloat(params, 'percent') AS percent FROM shooter.events WHERE " +
           Range(p) + " AND " + kPlayEvents + ") GROUP BY song ORDER BY song";
}

// The funnel follows each install's own order of events (its sequence numbers): the first launch
// (sequence 1, in the period), the tutorial's HUD, the tutorial finished; then the songs besides
// the tutorial it started.
std::string FunnelSql(const ReportPeriod& p) {
    // windowFunnel gets the sequence number as its clock, so the window of 1000000000 is measured
    // in events, not seconds. It returns how many of the three steps were met in order, 0 to 3.
    // The song columns also ask for all three, so the figures can only fall from left to right. An
    // install that finished the tutorial and started two other songs counts in every column but
    // song3. Replaying a song adds nothing, and the songs are not required to come after the
    // tutorial.
    const std::string tutorial = std::to_string(kTutorialSong);
    return "SELECT countIf(reached >= 1) AS launched, countIf(reached >= 2) AS tutorialStarted,"
           " countIf(reached >= 3) AS tutorialFinished, countIf(reached >= 3 AND songs >= 1) AS song1,"
           " countIf(reached >= 3 AND songs >= 2) AS song2, countIf(reached >= 3 AND songs >= 3) AS song3"
           " FROM (SELECT device_id, windowFunnel(1000000000)(toUInt32(seq), seq = 1,"
           " service = 'product' AND name = 'nu_enter_ingame',"
           " service = 'product' AND name = 'enter_overpage' AND song = " +
           tutorial +
           " AND visitParamExtractFloat(params, 'percent') >= 100) AS reached,"
           " uniqExactIf(song, service = 'product' AND name = 'click_ingame_taptoplay' AND song != " +
           tutorial +
           ") AS songs FROM (SELECT device_id, seq, service, name, params,"
           " visitParamExtractInt(params, 'songname') AS song FROM shooter.events WHERE " +
           Range(p) + ") GROUP BY device_id)";
}

// Each paid impression is reported once to the event service as "ad_impression", mediated and
// native alike, with its format and value; a resent copy's value counts once.
std::string ImpressionsSql(const ReportPeriod& p) {
    // A subquery in parentheses for AdsSql and RevenueSql to put after FROM, one row per
    // impression. Grouping by device_id and seq folds the copies, and any() takes the values from
    // one of them, which relies on the copies being alike.
    return "(SELECT any(toDate(time)) AS d, any(app_version) AS app_version, any(platform) AS platform,"
           " any(visitParamExtractString(params, 'ad_format')) AS format,"
           " any(visitParamExtractFloat(params, 'value')) AS value FROM shooter.events WHERE " +
           Range(p) + " AND service = 'event' AND name = 'ad_impression' GROUP BY device_id, seq)";
}

// The day is turned into text of the form yyyy-mm-dd, which sorts in the order of time and reaches
// the JSON as a plain string.
std::string AdsSql(const ReportPeriod& p) {
    return "SELECT toString(d) AS day, format, count() AS impressions, sum(value) AS revenue FROM " +
           ImpressionsSql(p) + " GROUP BY day, format ORDER BY day, format";
}

// The pattern is anchored at both ends: it takes Total_Ads_Revenue_001 to 005 and names such as
// AdLTV_OneDay_Top10Percent, but not Total_Ads_Revenue_006. An install that reports the same
// milestone in two events adds 2 to reached and 1 to installs.
std::string MilestonesSql(const ReportPeriod& p) {
    return "SELECT name, uniqExact(device_id, seq) AS reached, uniqExact(device_id) AS installs FROM "
           "shooter.events"
           " WHERE " +
           Range(p) +
           " AND service = 'event' AND match(name, "
           "'^Total_Ads_Revenue_00[1-5]$|^AdLTV_OneDay_Top[0-9]+Percent$')"
           " GROUP BY name ORDER BY name";
}

// A device that changes its app version during a day is active under both, so the builds of one
// day may add up to more than its distinct devices.
std::string ActiveSql(const ReportPeriod& p) {
    return "SELECT toString(toDate(time)) AS day, app_version, platform, uniqExact(device_id) AS active"
           " FROM shooter.events WHERE " +
           Range(p) + " GROUP BY day, app_version, platform ORDER BY day, app_version, platform";
}

// Groups by the same day, version and platform as ActiveSql, because QueryDaily joins the two
// answers on them.
std::string RevenueSql(const ReportPeriod& p) {
    return "SELECT toString(d) AS day, app_version, platform, sum(value) AS revenue FROM " +
           ImpressionsSql(p) + " GROUP BY day, app_version, platform ORDER BY day, app_version, platform";
}

// A launch lasts from its first event to its last; launches queued by builds before sessions were
// numbered (session 0) cannot be told apart and are left out.
std::string SessionsSql(const ReportPeriod& p) {
    // Copies need no folding here, since repeated rows change neither the smallest nor the largest
    // time. Milliseconds become seconds: events 12000 apart make a session of 12, and a single
    // event makes one of 0. A session that crosses the edge of the period is measured by its
    // events inside it.
    return "SELECT app_version, platform, count() AS sessions, avg(seconds) AS average,"
           " quantileExact(0.5)(seconds) AS median FROM (SELECT device_id, session, any(app_version) AS "
           "app_version,"
           " any(platform) AS platform, (max(unix_millis) - min(unix_millis)) / 1000 AS seconds FROM "
           "shooter.events"
           " WHERE " +
           Range(p) +
           " AND session > 0 GROUP BY device_id, session) GROUP BY app_version, platform"
           " ORDER BY app_version, platform";
}

// An install enters a cohort only if the day it is tested on lies within the period, so recent
// installs do not lower the rate. With the 10th as last day, one first launched on the 4th counts
// in c1 (the 5th) but not in c7 (the 11th); one from the 3rd counts in both. Retained means seen
// on exactly that day. The build is that of the earliest event. Installs whose event 1 lies
// outside the period have no first day and are dropped by launched > 0.
std::string RetentionSql(const ReportPeriod& p) {
    const std::string last = "toDate(" + Quote(p.last) + ")";
    return "SELECT app_version, platform, countIf(first + 1 <= " + last +
           ") AS c1, countIf(first + 1 <= " + last +
           " AND has(days, first + 1)) AS r1, countIf(first + 7 <= " + last +
           ") AS c7, countIf(first + 7 <= " + last +
           " AND has(days, first + 7)) AS r7 FROM (SELECT device_id, minIf(toDate(time), seq = 1) AS first,"
           " groupUniqArray(toDate(time)) AS days, argMin(app_version, seq) AS app_version,"
           " argMin(platform, seq) AS platform, countIf(seq = 1) AS launched FROM shooter.events WHERE " +
           Range(p) +
           " GROUP BY device_id) WHERE launched > 0 GROUP BY app_version, platform"
           " ORDER BY app_version, platform";
}

// Each query's answer rows, by the name ReportQueries gives it.
using Answers = std::map<std::string, std::vector<json>>;

// A song missing from the table keeps an empty name, for which SongLabel writes its number
// instead. A column of the wrong type throws during the conversion to the field.
void QuerySongs(const Answers& a, const std::map<int64_t, std::string>& names, ReportFigures& f) {
    for (const auto& r : a.at("songs")) {
        const int64_t id = r["song"];
        f.songs.push_back({id, names.count(id) ? names.at(id) : "", r["started"], r["finished"], r["deaths"],
                           r["relives"]});
    }
}

// The query has no outer GROUP BY, so it answers with a single row even when there are no
// installs. Columns song1 to song3 go to indexes 0 to 2.
void QueryFunnel(const Answers& a, ReportFigures& f) {
    for (const auto& r : a.at("funnel")) {
        f.funnel.launched = r["launched"];
        f.funnel.tutorialStarted = r["tutorialStarted"];
        f.funnel.tutorialFinished = r["tutorialFinished"];
        f.funnel.songs[0] = r["song1"];
        f.funnel.songs[1] = r["song2"];
        f.funnel.songs[2] = r["song3"];
    }
}

// Joins active devices and revenue on day, version and platform. The active rows decide what
// exists: a revenue row without a partner is skipped, and an active row without revenue keeps the
// initial value. The map's key order leaves f.daily sorted by day, then by build.
void QueryDaily(const Answers& a, ReportFigures& f) {
    std::map<std::tuple<std::string, std::string, std::string>, ReportFigures::Daily> days;
    for (const auto& r : a.at("active devices")) {
        auto& d = days[{r["day"], r["app_version"], r["platform"]}];
        d.day = r["day"];
        d.appVersion = r["app_version"];
        d.platform = r["platform"];
        d.activeDevices = r["active"];
    }
    for (const auto& r : a.at("revenue")) {
        auto found = days.find({r["day"], r["app_version"], r["platform"]});
        if (found != days.end()) found->second.revenue = r["revenue"];
    }
    for (auto& [key, d] : days) f.daily.push_back(d);
}

// Here either answer may create the entry: a build with sessions but no new installs still gets a
// line, as does one the other way round, with the absent figures left at their initial values.
void QueryBuilds(const Answers& a, ReportFigures& f) {
    std::map<std::pair<std::string, std::string>, ReportFigures::Build> builds;
    auto at = [&](const json& r) -> ReportFigures::Build& {
        auto& b = builds[{r["app_version"], r["platform"]}];
        b.appVersion = r["app_version"];
        b.platform = r["platform"];
        return b;
    };
    for (const auto& r : a.at("sessions")) {
        auto& b = at(r);
        b.sessions = r["sessions"];
        b.averageSessionSeconds = r["average"];
        b.medianSessionSeconds = r["median"];
    }
    for (const auto& r : a.at("retention")) {
        auto& b = at(r);
        b.day1Cohort = r["c1"];
        b.day1Retained = r["r1"];
        b.day7Cohort = r["c7"];
        b.day7Retained = r["r7"];
    }
    for (auto& [key, b] : builds) f.builds.push_back(b);
}

// An empty whole gives a dash, which keeps "nobody to measure" apart from a true 0.0 %. 1 of 3
// gives 33.3 %.
std::string Percent(int64_t part, int64_t whole) {
    if (whole == 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return buf;
}

// Gives "Name (1002)" when the name is known and "song 1002" when it is not; the number stays in
// both, so songs of the same name remain distinct.
std::string SongLabel(const ReportFigures::Song& s) {
    std::string label =
        s.name.empty() ? "song " + std::to_string(s.song) : s.name + " (" + std::to_string(s.song) + ")";
    if (s.song == kTutorialSong) label += ", tutorial";
    return label;
}

// DailyTable also uses this text as its column key, so version and platform must both stay in it
// for builds to be told apart.
std::string BuildLabel(const std::string& version, const std::string& platform) {
    return (version.empty() ? std::string("unknown build") : version) + " " +
           (platform.empty() ? std::string("unknown platform") : platform);
}

// Four decimals, because revenue per device can be a small part of a cent: 0.00123 is shown as
// 0.0012, where two decimals would leave 0.00.
std::string Money(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// A gnuplot data block: the first column names the row, the rest are the series.
struct Table {
    // Every row needs one value per series, in the same order: Script picks columns by position
    // alone.
    std::vector<std::string> series;
    std::vector<std::pair<std::string, std::vector<double>>> rows;
    // Labels and series names are quoted because gnuplot splits columns at blanks, and most labels
    // contain some. The first line holds the headings from which the script takes the names of the
    // series.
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

// The file name is relative to the output directory, and its stem also names the data, script and
// log files in WriteCharts.
struct Chart {
    std::string file, title, xlabel, ylabel;
    Table table;
};

// Only builds the text; the data file it refers to is written by WriteCharts.
std::string Script(const Chart& c, const fs::path& dir, const fs::path& data) {
    std::ostringstream s;
    // Labels are shown as written: gnuplot's enhanced text would read the underscores of the
    // milestone names as subscripts.
    s << "set terminal pngcairo size 960,540 font 'DejaVu Sans,11' noenhanced\n"
      << "set output '" << (dir / c.file).string() << "'\n"
      << "set title '" << c.title << "'\n"
      << "set xlabel '" << c.xlabel << "'\nset ylabel '" << c.ylabel << "'\n"
      << "set grid ytics\nset key outside right top\nset yrange [0:*]\n";
    // Without rows there is nothing to draw bars from, but gnuplot writes an image only for a plot
    // command. So a constant 2 is plotted outside the 0 to 1 range, where it stays invisible, and
    // the label says why the chart is empty.
    if (c.table.rows.empty()) {
        s << "unset xtics\nunset ytics\nset xrange [0:1]\nset yrange [0:1]\n"
          << "set label 'no events in the period' at 0.5,0.5 center\nplot 2 notitle\n";
        return s.str();
    }
    s << "set style data histograms\nset style histogram clustered gap 1\nset style fill solid 0.85 border "
         "-1\n"
      << "set boxwidth 0.9\nset xtics rotate by -30\n";
    s << "plot ";
    // Column 1 holds the row labels, so series 0 is read from column 2, series 1 from column 3 and
    // so on. Only the first names the ticks, as all share them. columnheader takes the legend text
    // from the first line, which is then not read as data.
    for (size_t i = 0; i < c.table.series.size(); ++i) {
        if (i) s << ", ";
        s << "'" << data.string() << "' using " << i + 2 << (i == 0 ? ":xtic(1)" : "")
          << " title columnheader";
    }
    s << "\n";
    return s.str();
}

// Days down, formats across; a format missing on a day is 0 there.
Table AdTable(const ReportFigures& f, bool revenue) {
    // Formats are collected first, because the columns must be known before any row can be filled.
    std::set<std::string> formats;
    std::map<std::string, std::map<std::string, double>> byDay;
    for (const auto& a : f.ads) {
        formats.insert(a.format);
        byDay[a.day][a.format] += revenue ? a.revenue : static_cast<double>(a.impressions);
    }
    Table t;
    // The set gives the columns a fixed alphabetical order. The rows below are filled by walking
    // t.series, so value and heading match: with banner and video as formats, a day with 5 videos
    // alone becomes 0, 5.
    t.series.assign(formats.begin(), formats.end());
    for (const auto& [day, values] : byDay) {
        std::vector<double> row;
        for (const auto& format : t.series) row.push_back(values.count(format) ? values.at(format) : 0.0);
        t.rows.push_back({day, row});
    }
    return t;
}

// Days down, builds across.
Table DailyTable(const ReportFigures& f, bool revenuePerActive) {
    std::set<std::string> builds;
    std::map<std::string, std::map<std::string, double>> byDay;
    for (const auto& d : f.daily) {
        // The label is both the heading and the lookup key. It is the same for the counts and the
        // money, so a build has the same column position in both charts.
        const std::string b = BuildLabel(d.appVersion, d.platform);
        builds.insert(b);
        byDay[d.day][b] = revenuePerActive ? d.RevenuePerActive() : static_cast<double>(d.activeDevices);
    }
    Table t;
    t.series.assign(builds.begin(), builds.end());
    for (const auto& [day, values] : byDay) {
        std::vector<double> row;
        for (const auto& b : t.series) row.push_back(values.count(b) ? values.at(b) : 0.0);
        // Marks a day that has not ended, so that its lower bar is not read as a drop. Both
        // conditions are needed: the last day of a past period is complete.
        const bool today = day == f.period.last && f.period.lastIsToday;
        t.rows.push_back({today ? day + " (so far)" : day, row});
    }
    return t;
}

// Each table starts with its series names and no rows. A section without figures keeps it that
// way, and Script then draws the notice instead of bars, so the same ten images come out for every
// period.
std::vector<Chart> Charts(const ReportFigures& f) {
    const std::string period =
        " (" + f.period.first + " to " + f.period.last + (f.period.lastIsToday ? " so far" : "") + ", UTC)";
    Chart plays{"plays.png", "Plays per song" + period, "song", "plays", {{"started", "finished"}, {}}};
    Chart deaths{
        "deaths.png", "Deaths and relives per song" + period, "song", "count", {{"deaths", "relives"}, {}}};
    // One pass fills both song charts, which keeps their songs in the same order.
    for (const auto& s : f.songs) {
        plays.table.rows.push_back({SongLabel(s), {double(s.started), double(s.finished)}});
        deaths.table.rows.push_back({SongLabel(s), {double(s.deaths), double(s.relives)}});
    }
    Chart funnel{"funnel.png",
                 "Installs first launched in the period, step by step" + period,
                 "",
                 "installs",
                 {{"installs"}, {}}};
    // With no launches the rows stay empty, which gives the notice rather than six bars of height
    // 0.
    if (f.funnel.launched > 0) {
        const auto& u = f.funnel;
        funnel.table.rows = {{"first launch", {double(u.launched)}},
                             {"tutorial started", {double(u.tutorialStarted)}},
                             {"tutorial finished", {double(u.tutorialFinished)}},
                             {"1st song", {double(u.songs[0])}},
                             {"2nd song", {double(u.songs[1])}},
                             {"3rd song", {double(u.songs[2])}}};
    }
    Chart impressions{"ad_impressions.png", "Ad impressions per day by format" + period, "day (UTC)",
                      "impressions", AdTable(f, false)};
    Chart revenue{"ad_revenue.png", "Ad revenue per day by format" + period, "day (UTC)", "US dollars",
                  AdTable(f, true)};
    Chart milestones{
        "milestones.png", "Revenue milestones reached" + period, "", "count", {{"reached", "installs"}, {}}};
    for (const auto& m : f.milestones)
        milestones.table.rows.push_back({m.name, {double(m.reached), double(m.installs)}});
    Chart active{"active_devices.png", "Daily active devices by build" + period, "day (UTC)", "devices",
                 DailyTable(f, false)};
    Chart perActive{"revenue_per_active.png", "Ad revenue per daily active device by build" + period,
                    "day (UTC)", "US dollars", DailyTable(f, true)};
    Chart retention{"retention.png",
                    "Day-1 and day-7 retention by build" + period,
                    "",
                    "% of installs",
                    {{"day 1", "day 7"}, {}}};
    Chart sessions{
        "sessions.png", "Session length by build" + period, "", "seconds", {{"average", "median"}, {}}};
    for (const auto& b : f.builds) {
        // The bars need a number, so an empty cohort is drawn as 0 where SummaryText prints a
        // dash. 1 of 4 gives 25.
        auto share = [](int64_t part, int64_t whole) {
            return whole ? 100.0 * double(part) / double(whole) : 0.0;
        };
        const std::string label = BuildLabel(b.appVersion, b.platform);
        retention.table.rows.push_back(
            {label, {share(b.day1Retained, b.day1Cohort), share(b.day7Retained, b.day7Cohort)}});
        sessions.table.rows.push_back({label, {b.averageSessionSeconds, b.medianSessionSeconds}});
    }
    return {plays, deaths, funnel, impressions, revenue, milestones, active, perActive, retention, sessions};
}

}  // namespace

// The period counts back from its last day, both ends included, so days has to be at least 1. An
// empty text means yesterday in UTC, the latest day that is complete.
ReportPeriod ReportPeriod::Ending(const std::string& last, int days) {
    ReportPeriod p;
    p.days = days;
    const engine::DateTime today = engine::DateTime::FromUnixMillisAsUtc(engine::Clock::UnixMillis()).Date();
    engine::DateTime end = today.AddDays(-1);
    if (last == "today") {
        end = today;
    } else if (!last.empty() && last != "yesterday") {
        int y = 0, m = 0, d = 0;
        char tail = 0;
        // The extra %c catches anything behind the date: a clean yyyy-mm-dd fills three fields,
        // one with a letter after it fills four and is refused.
        if (std::sscanf(last.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 || m > 12 || d < 1 ||
            d > 31)
            throw std::invalid_argument("not a day (yyyy-mm-dd, today or yesterday): " + last);
        end = engine::DateTime::FromParts(y, m, d);
    }
    // Compares the days themselves, so today's date written out in full is marked as well as the
    // word "today".
    p.lastIsToday = end.Date() == today;
    auto text = [](engine::DateTime t) {
        // Padding with zeros gives every day the same width, so that days sort and compare
        // correctly as text, which the maps and the "so far" checks depend on.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.Year(), t.Month(), t.Day());
        return std::string(buf);
    };
    p.last = text(end);
    // The last day is one of the count: 7 days ending on the 7th go back 6, to the 1st.
    p.first = text(end.AddDays(-(days - 1)));
    return p;
}

// Reads a tab-separated table whose first line names the columns. They are found by name, so their
// order may change and others may be added. A missing file or column throws; single unusable rows
// are passed over.
std::map<int64_t, std::string> ReadSongNames(const fs::path& songTable) {
    std::ifstream in(songTable);
    if (!in) throw std::runtime_error("cannot read the song table " + songTable.string());
    auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        std::string cell;
        std::istringstream s(line);
        while (std::getline(s, cell, '\t')) {
            // Files with Windows line ends leave a carriage return on the last cell. It has to go
            // before the quote test, which looks at the final character.
            if (!cell.empty() && cell.back() == '\r') cell.pop_back();
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
                cell = cell.substr(1, cell.size() - 2);
            // Inside a quoted cell a quote is written twice, so "say ""hi""" is read as say "hi".
            for (size_t at; (at = cell.find("\"\"")) != std::string::npos;) cell.replace(at, 2, "\"");
            out.push_back(cell);
        }
        return out;
    };
    std::string line;
    std::getline(in, line);
    const auto header = cells(line);
    const auto column = [&](const char* name) {
        // A name that is not found gives header.size(), which the check below recognises as
        // missing.
        return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const size_t id = column("id"), name = column("name");
    if (id >= header.size() || name >= header.size())
        throw std::runtime_error("the song table " + songTable.string() + " has no id and name columns");
    std::map<int64_t, std::string> names;
    while (std::getline(in, line)) {
        const auto row = cells(line);
        // Splitting drops an empty last cell, so a row may be shorter than the header. The length
        // is tested before the id is read from it.
        if (row.size() <= std::max(id, name) || row[id].empty()) continue;
        char* end = nullptr;
        const long long v = std::strtoll(row[id].c_str(), &end, 10);
        // The number must fill the whole cell: 12 is taken, 12a is skipped. If an id occurs twice,
        // the later row wins.
        if (*end == 0) names[v] = row[name];
    }
    return names;
}

// These names are the keys QueryReport and its helpers look up with at(), which throws if one is
// missing, so rename them in both places.
std::vector<std::pair<std::string, std::string>> ReportQueries(const ReportPeriod& p) {
    return {{"events", EventsSql(p)},   {"songs", SongsSql(p)},           {"funnel", FunnelSql(p)},
            {"ads", AdsSql(p)},         {"milestones", MilestonesSql(p)}, {"active devices", ActiveSql(p)},
            {"revenue", RevenueSql(p)}, {"sessions", SessionsSql(p)},     {"retention", RetentionSql(p)}};
}

ReportFigures QueryReport(const ClickHouse& store, const ReportPeriod& period,
                          const std::map<int64_t, std::string>& songNames) {
    // The queries are independent and each leaves cores idle in its single-threaded stages, so
    // they run side by side: the report takes about as long as its slowest query.
    std::vector<std::pair<std::string, std::future<std::vector<json>>>> pending;
    // The SQL is copied into each task, because the list it comes from is gone after this loop
    // while the tasks still run. The store is only referred to, which holds because these futures
    // wait for their task when destroyed, even if an exception leaves the function early. The
    // async policy starts each query now instead of at get().
    for (const auto& [name, sql] : ReportQueries(period))
        pending.emplace_back(
            name, std::async(std::launch::async, [&store, sql = sql] { return Rows(store, sql); }));
    Answers a;
    // Waits for each query in turn and rethrows what it threw, so one failed query fails the whole
    // report.
    for (auto& [name, rows] : pending) a[name] = rows.get();
    ReportFigures f;
    f.period = period;
    // A sum may come back as null, which would throw when converted, so it is taken as 0.
    for (const auto& r : a.at("events")) f.events = r["n"].is_null() ? 0 : r["n"].get<int64_t>();
    QuerySongs(a, songNames, f);
    QueryFunnel(a, f);
    for (const auto& r : a.at("ads"))
        f.ads.push_back({r["day"], r["format"], r["impressions"], r["revenue"]});
    for (const auto& r : a.at("milestones")) f.milestones.push_back({r["name"], r["reached"], r["installs"]});
    QueryDaily(a, f);
    QueryBuilds(a, f);
    return f;
}

// Each list prints "none" when it is empty, so that a section without events is not mistaken for
// one that was left out. The labels come from the same helpers as the charts'.
std::string SummaryText(const ReportFigures& f) {
    std::ostringstream s;
    s << "Events of " << f.period.first << " to " << f.period.last << " (UTC, " << f.period.days
      << " whole day" << (f.period.days == 1 ? "" : "s")
      << (f.period.lastIsToday ? ", the last one so far" : "") << "), each counted once: " << f.events
      << "\n\n";
    s << "Plays per song (started / finished / deaths / relives):\n";
    if (f.songs.empty()) s << "  none\n";
    for (const auto& p : f.songs)
        s << "  " << SongLabel(p) << ": " << p.started << " / " << p.finished << " / " << p.deaths << " / "
          << p.relives << "\n";
    const auto& u = f.funnel;
    s << "\nFunnel of the installs first launched in the period (each step among those at the one before): "
      << "first launch " << u.launched << ", tutorial started " << u.tutorialStarted << ", tutorial finished "
      << u.tutorialFinished << ", 1st song " << u.songs[0] << ", 2nd song " << u.songs[1] << ", 3rd song "
      << u.songs[2] << "\n";
    s << "\nAd impressions and revenue (USD) per day and format:\n";
    if (f.ads.empty()) s << "  none\n";
    // Adds up each format over all days while the daily lines are written: 10 banners on one day
    // and 5 on the next end as a total of 15. The map prints the formats in alphabetical order.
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
    for (const auto& m : f.milestones)
        s << "  " << m.name << ": " << m.reached << " / " << m.installs << "\n";
    s << "\nDaily active devices and ad revenue per active device (USD), by build:\n";
    if (f.daily.empty()) s << "  none\n";
    for (const auto& d : f.daily)
        s << "  " << d.day << (d.day == f.period.last && f.period.lastIsToday ? " (so far)" : "") << " "
          << BuildLabel(d.appVersion, d.platform) << ": " << d.activeDevices << " devices, "
          << Money(d.revenue) << " revenue, " << Money(d.RevenuePerActive()) << " per device\n";
    s << "\nRetention (installs first launched in the period) and sessions, by build:\n";
    if (f.builds.empty()) s << "  none\n";
    for (const auto& b : f.builds) {
        // Formatted apart from the stream, which would print the seconds with decimals; here they
        // are rounded to whole ones.
        char len[64];
        std::snprintf(len, sizeof len, "%.0f s average, %.0f s median", b.averageSessionSeconds,
                      b.medianSessionSeconds);
        s << "  " << BuildLabel(b.appVersion, b.platform) << ": day 1 "
          << Percent(b.day1Retained, b.day1Cohort) << " of " << b.day1Cohort << ", day 7 "
          << Percent(b.day7Retained, b.day7Cohort) << " of " << b.day7Cohort << "; " << b.sessions
          << " sessions, " << len << "\n";
    }
    return s.str();
}

// Carries the numbers as they are, without the rounding of the text summary; retention is given as
// cohort and retained counts, from which a reader can work out the rate.
std::string FiguresJson(const ReportFigures& f) {
    json j = {{"first", f.period.first},
              {"last", f.period.last},
              {"days", f.period.days},
              {"lastIsToday", f.period.lastIsToday},
              {"events", f.events}};
    // Each list is created as an array before its loop, so that one without entries is written as
    // [] and not left out or null.
    j["songs"] = json::array();
    for (const auto& s : f.songs)
        j["songs"].push_back({{"song", s.song},
                              {"name", s.name},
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
    j["daily"] = json::array();
    for (const auto& d : f.daily)
        j["daily"].push_back({{"day", d.day},
                              {"appVersion", d.appVersion},
                              {"platform", d.platform},
                              {"activeDevices", d.activeDevices},
                              {"revenue", d.revenue},
                              {"revenuePerActive", d.RevenuePerActive()}});
    j["builds"] = json::array();
    for (const auto& b : f.builds)
        j["builds"].push_back({{"appVersion", b.appVersion},
                               {"platform", b.platform},
                               {"day1Cohort", b.day1Cohort},
                               {"day1Retained", b.day1Retained},
                               {"day7Cohort", b.day7Cohort},
                               {"day7Retained", b.day7Retained},
                               {"sessions", b.sessions},
                               {"averageSessionSeconds", b.averageSessionSeconds},
                               {"medianSessionSeconds", b.medianSessionSeconds}});
    // dump throws if a text, such as a song name, is not valid UTF-8.
    return j.dump(2) + "\n";
}

// Stops at the first chart that fails; those already drawn stay in the directory. gnuplot is
// looked for first, so nothing is written when it is missing.
void WriteCharts(const ReportFigures& f, const fs::path& dir) {
    const fs::path gnuplot = FindProgram("gnuplot");
    if (gnuplot.empty())
        throw std::runtime_error(
            "gnuplot is not installed (Debian package gnuplot-nox); the charts were not drawn");
    // Creating this folder also creates dir itself, where the images go. The data and scripts are
    // kept, so a chart can be drawn again by hand.
    const fs::path work = dir / "chart-data";
    fs::create_directories(work);
    for (const auto& c : Charts(f)) {
        const fs::path stem = work / fs::path(c.file).stem();
        const fs::path data = stem.string() + ".dat", script = stem.string() + ".gp",
                       log = stem.string() + ".log";
        // These streams are temporaries that close at the end of their statement, so both files
        // are complete before gnuplot opens them.
        std::ofstream(data) << c.table.Text();
        std::ofstream(script) << Script(c, dir, data);
        // Run appends to its output file, so without this the lines quoted below could come from
        // an earlier run.
        fs::remove(log);
        // The exit status alone is not enough: the image must also be there for the chart to count
        // as drawn.
        if (Run({gnuplot.string(), script.string()}, log) != 0 || !fs::exists(dir / c.file))
            throw std::runtime_error("gnuplot failed on " + c.file + ":\n" + Tail(log, 5));
    }
}

}  // namespace events
