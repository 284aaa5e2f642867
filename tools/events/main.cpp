// shooter-events: the analytics tool. Looks into a data directory's event queue, keeps the event
// store's schema and draws the report of the game's health.
//   shooter-events [--data-dir DIR] [--limit N] [--parked]   the queued (or parked) events, JSON lines
//   shooter-events unpark [--data-dir DIR]                    queue parked events again
//   shooter-events schema --clickhouse URL[,URL...] [--cluster NAME] [LOGIN]   create the events table
//   shooter-events report --clickhouse URL [--days N] [--end DAY] [--songs FILE] [LOGIN] --out DIR
//   shooter-events server --dir DIR [--port P]                a local ClickHouse, left running
//   shooter-events server --dir DIR --stop
// LOGIN is --user NAME --password-file FILE (the password never on the command line, where any
// user of the machine could read it).
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/HttpOutbox.h"
#include "tools/events/ClickHouse.h"
#include "tools/events/LocalServer.h"
#include "tools/events/Report.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: shooter-events [--data-dir DIR] [--limit N] [--parked]\n"
    "       shooter-events unpark [--data-dir DIR]\n"
    "       shooter-events schema --clickhouse URL[,URL...] [--cluster NAME] [--user U --password-file F]\n"
    "       shooter-events report --clickhouse URL [--days N] [--end yyyy-mm-dd|today|yesterday]\n"
    "                             [--songs SONG_TABLE] [--user U --password-file F] --out DIR\n"
    "       shooter-events server --dir DIR [--port P] | --stop\n";

// An environment variable that is set but empty counts as unset. With neither variable usable, the
// directory lies under the current one.
fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "shooter";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/shooter";
    return fs::current_path() / "shooter-data";
}

// Returns the exit status 1, so a command can end with `return Fail(...)`. A wrong command line
// ends with 2 instead.
int Fail(const std::string& why) {
    std::cerr << "shooter-events: " << why << "\n";
    return 1;
}

// Flags with a value ("--days 7") and bare ones ("--stop" gets "1"); anything else is an error.
bool ParseFlags(int argc, char** argv, int first, const std::vector<std::string>& withValue,
                const std::vector<std::string>& bare, std::map<std::string, std::string>& out) {
    auto in = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    // The extra ++i steps over the value just taken. A value flag at the very end of the line has
    // none to take and falls through to the error branch. When a flag is repeated, the last value
    // stands.
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        if (in(withValue, a) && i + 1 < argc) {
            out[a] = argv[++i];
        } else if (in(bare, a)) {
            out[a] = "1";
        } else {
            // --help ends up here as well and gets the usage without the complaint.
            std::cerr << (a == "--help" ? "" : "shooter-events: unexpected " + a + "\n") << kUsage;
            return false;
        }
    }
    return true;
}

// Accepts 1 to 100000 and nothing after the digits: "7" passes, while "7d", "0" and "" do not. A
// number too big for long is clamped by strtol and then fails the upper limit. `out` is written on
// success alone, so a caller's default survives a refusal.
bool PositiveInt(const std::string& text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v <= 0 || v > 100000) return false;
    out = static_cast<int>(v);
    return true;
}

std::unique_ptr<engine::platform::HttpOutbox> OpenQueue(const std::map<std::string, std::string>& flags) {
    const fs::path file = (flags.count("--data-dir") ? fs::path(flags.at("--data-dir")) : DefaultDataDir()) /
                          "analytics.sqlite";
    // Checked before Open, so a wrong directory gets a message with the path that was tried.
    if (!fs::exists(file)) throw std::runtime_error("no event queue at " + file.string());
    return engine::platform::HttpOutbox::Open(file, static_cast<size_t>(-1));
}

int List(const std::map<std::string, std::string>& flags) {
    size_t limit = static_cast<size_t>(-1);
    if (flags.count("--limit")) limit = std::strtoull(flags.at("--limit").c_str(), nullptr, 10);
    auto outbox = OpenQueue(flags);
    if (flags.count("--parked")) {
        for (const auto& r : outbox->Parked(limit))
            std::cout << "{\"seq\":" << r.id << ",\"parkedAt\":" << r.parkedAtMillis
                      << ",\"reason\":" << nlohmann::json(r.reason).dump() << ",\"event\":" << r.body
                      << "}\n";
        return 0;
    }
    for (const auto& r : outbox->Oldest(limit))
        std::cout << "{\"seq\":" << r.id << ",\"event\":" << r.body << "}\n";
    return 0;
}

int Unpark(const std::map<std::string, std::string>& flags) {
    auto outbox = OpenQueue(flags);
    const size_t moved = outbox->Unpark();
    std::cout << "queued " << moved << " parked event(s) again; the game sends them on its next run\n";
    return 0;
}

// The login of --user and --password-file; none: ClickHouse's default user without a password.
events::ClickHouse Store(const std::map<std::string, std::string>& flags, const std::string& url) {
    std::string user = flags.count("--user") ? flags.at("--user") : "", password;
    if (flags.count("--password-file")) {
        std::ifstream in(flags.at("--password-file"));
        if (!in) throw std::runtime_error("cannot read the password file " + flags.at("--password-file"));
        std::getline(in, password);
        if (user.empty()) user = "default";
    }
    return events::ClickHouse(url, user, password);
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, by);)
        if (!part.empty()) out.push_back(part);
    return out;
}

// The cluster form goes to every server of the cluster (each one takes inserts and answers
// reports), and each must know the cluster with as many shards as servers were named.
int Schema(const std::map<std::string, std::string>& flags) {
    if (!flags.count("--clickhouse")) return Fail("schema needs --clickhouse URL");
    const auto urls = Split(flags.at("--clickhouse"), ',');
    const std::string cluster = flags.count("--cluster") ? flags.at("--cluster") : "";
    if (!cluster.empty() && !events::ValidClusterName(cluster))
        return Fail("--cluster needs a cluster name of the servers' configuration (letters, digits, _)");
    for (const auto& url : urls) {
        const auto store = Store(flags, url);
        if (!cluster.empty()) {
            const auto rows =
                store.Rows("SELECT uniqExact(shard_num) AS shards FROM system.clusters WHERE cluster = '" +
                           cluster + "'");
            const int64_t shards = rows.empty() ? 0 : nlohmann::json::parse(rows[0])["shards"].get<int64_t>();
            if (shards == 0)
                return Fail(url + " knows no cluster " + cluster + " (remote_servers in its config)");
            if (shards != static_cast<int64_t>(urls.size()))
                std::cerr << "shooter-events: cluster " << cluster << " has " << shards << " shards and "
                          << urls.size() << " servers were named: apply the schema on each of them\n";
        }
        std::string said;
        events::ApplySchema(store, cluster, &said);
        std::cout << said << "schema applied at " << store.url()
                  << (cluster.empty() ? "" : " for cluster " + cluster) << "\n";
    }
    return 0;
}

int Report(const std::map<std::string, std::string>& flags) {
    if (!flags.count("--clickhouse") || !flags.count("--out"))
        return Fail("report needs --clickhouse URL and --out DIR");
    int days = 7;
    if (flags.count("--days") && !PositiveInt(flags.at("--days"), days))
        return Fail("--days needs a whole number of days, 1 or more");
    events::ReportPeriod period;
    try {
        period = events::ReportPeriod::Ending(flags.count("--end") ? flags.at("--end") : "", days);
    } catch (const std::invalid_argument& e) {
        return Fail(std::string("--end: ") + e.what());
    }
    std::map<int64_t, std::string> songs;
    if (flags.count("--songs")) songs = events::ReadSongNames(flags.at("--songs"));
    const fs::path out = flags.at("--out");
    fs::create_directories(out);
    const auto store = Store(flags, flags.at("--clickhouse"));
    const auto figures = events::QueryReport(store, period, songs);
    const std::string summary = events::SummaryText(figures);
    std::ofstream(out / "summary.txt") << summary;
    std::ofstream(out / "figures.json") << events::FiguresJson(figures);
    std::cout << summary;
    // The figures are written before the charts, so a machine without gnuplot still has them.
    events::WriteCharts(figures, out);
    std::cout << "\ncharts and summary in " << out.string() << "\n";
    return 0;
}

// A server for a developer: left running after this command, its address in DIR/url and its
// process in DIR/pid, so ./dev run finds it and `--stop` ends it.
int Server(const std::map<std::string, std::string>& flags) {
    if (!flags.count("--dir")) return Fail("server needs --dir DIR");
    const fs::path dir = flags.at("--dir");
    const fs::path pidFile = dir / "pid", urlFile = dir / "url";
    pid_t running = 0;
    if (std::ifstream in(pidFile); in) in >> running;
    if (flags.count("--stop")) {
        if (!events::LocalServer::StopPid(running))
            return Fail("ClickHouse (pid " + std::to_string(running) + ") did not stop");
        fs::remove(pidFile);
        fs::remove(urlFile);
        std::cout << "ClickHouse under " << dir.string() << " stopped\n";
        return 0;
    }
    std::string url;
    if (std::ifstream in(urlFile); in) in >> url;
    if (running > 0 && !url.empty() && events::ClickHouse(url, 2).Alive()) {
        const auto pw = events::Passwords::LoadOrMake(dir / "secrets");
        std::string said;
        events::ApplySchema(events::ClickHouse(url, "default", pw.admin), "", &said);
        std::cout << said << url << "\n";
        return 0;
    }
    int port = 0;
    if (flags.count("--port") && !PositiveInt(flags.at("--port"), port))
        return Fail("--port needs a port number");
    auto server = events::LocalServer::Start(dir, port, true);
    std::string said;
    events::ApplySchema(events::ClickHouse(server->url(), "default", server->passwords().admin), "", &said);
    std::cout << said;
    std::ofstream(pidFile) << server->pid() << "\n";
    std::ofstream(urlFile) << server->url() << "\n";
    std::cout << server->url() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Asked for, the usage is the answer (and what the manual page is made from), not an error.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    const std::string command = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
    const int first = command.empty() ? 1 : 2;
    std::map<std::string, std::string> flags;
    try {
        if (command.empty()) {
            if (!ParseFlags(argc, argv, first, {"--data-dir", "--limit"}, {"--parked"}, flags)) return 2;
            return List(flags);
        }
        if (command == "unpark") {
            if (!ParseFlags(argc, argv, first, {"--data-dir"}, {}, flags)) return 2;
            return Unpark(flags);
        }
        if (command == "schema") {
            if (!ParseFlags(argc, argv, first, {"--clickhouse", "--cluster", "--user", "--password-file"}, {},
                            flags))
                return 2;
            return Schema(flags);
        }
        if (command == "report") {
            if (!ParseFlags(
                    argc, argv, first,
                    {"--clickhouse", "--days", "--end", "--songs", "--out", "--user", "--password-file"}, {},
                    flags))
                return 2;
            return Report(flags);
        }
        if (command == "server") {
            if (!ParseFlags(argc, argv, first, {"--dir", "--port"}, {"--stop"}, flags)) return 2;
            return Server(flags);
        }
        std::cerr << "shooter-events: unknown command " << command << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
