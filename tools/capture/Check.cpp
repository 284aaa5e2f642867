/*
 * Turns song ids into timing reports by two routes that meet in Measure: RunCheck makes the
 * recordings itself, and MeasureFile takes one that already exists. LoadSong gathers what a
 * recording is compared with. Errors travel as text: a loader returns an empty value or sets
 * failure, and the caller turns that into a report whose figures keep their defaults. In RunCheck
 * the order matters: the profile is finished first, then each song gets its own copy of it, its
 * own run and its own stream.
 */
#include "tools/capture/Check.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/core/Bytes.h"
#include "engine/core/Clock.h"
#include "engine/crypto/Crypto.h"
#include "engine/store/SettingsStore.h"
#include "game/beatmap/NodeTableData.h"
#include "game/play/GunBlockScript.h"
#include "game/play/GunNodeTable.h"
#include "game/table/GunJsonUtils.h"
#include "game/table/SongData.h"
#include "game/table/TableParser.h"
#include "tools/events/Process.h"

namespace fs = std::filesystem;

namespace capture {
namespace {

// An empty vector stands for both a file that cannot be opened and one with no whole frame in it;
// callers test only for that.
std::vector<float> ReadCapture(const fs::path& file) {
    std::vector<float> pcm;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return pcm;
    const auto size = static_cast<size_t>(in.tellg());
    // Rounds down to whole stereo frames, so a stream cut off in mid-frame cannot leave a left
    // sample without its right. For 30 bytes: 7 floats, then 3 pairs, so 6 floats are read.
    pcm.resize(size / sizeof(float) / 2 * 2);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * sizeof(float)));
    return pcm;
}

// The pointer points into rows, so it is good only while that vector lives; LoadSong keeps the
// parsed table in scope for as long as it uses the row.
const SongData* FindRow(const std::vector<SongData>& rows, int song) {
    for (const SongData& r : rows)
        if (r.id == song) return &r;
    return nullptr;
}

// The song's MP3 as the game plays it: packaged with the game, or on the content server.
fs::path SongMp3(const CheckOptions& o, int song) {
    // The file name is the MD5 of the id written in decimal, not of the audio, so it can be worked
    // out without an index. An empty path means neither directory has it.
    const std::string name = engine::Md5Hex(std::to_string(song)) + ".mp3";
    for (const fs::path& dir :
         {o.build / "packaged/resources/Songs", o.build / "server/shooter/resources/Songs"})
        if (fs::exists(dir / name)) return dir / name;
    return {};
}

// The beat map in the clear: the pack's rendering of the score, or the one committed beside a
// recording.
std::optional<std::string> BeatMapText(const CheckOptions& o, const std::string& note) {
    // The cached rendering is named by the MD5 of the score's own bytes, so a changed score no
    // longer finds its old rendering. Once a score exists, a missing rendering gives nothing; the
    // committed beat map is not tried in its place.
    if (auto score = engine::ReadFileText(o.assets / "content/songs" / (note + ".score")))
        return engine::ReadFileText(o.build / "pack-cache" / (engine::Md5Hex(*score) + ".json"));
    return engine::ReadFileText(o.assets / "content/notes" / (note + ".json"));
}

SongReport Failed(int song, std::string why) {
    SongReport r;
    r.song = song;
    r.failure = std::move(why);
    return r;
}

std::string ResultLine(const fs::path& log, int song) {
    std::ifstream in(log);
    // The comma ends the number: for song 1 the key is "song":1, which does not match a line for
    // song 12. It also means the field must not be the last one in its object.
    const std::string key = "\"song\":" + std::to_string(song) + ",";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("{\"event\":\"result\"") && line.find(key) != std::string::npos) return line;
    return {};
}

// The play's own account of its clock: jumps past the frame time and settings to the heard song.
std::string ClockLine(const fs::path& log) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find("play clock: "); at != std::string::npos) return line.substr(at);
    return {};
}

// Owns the server process. RunCheck holds it as a local, so every return after the start also
// stops the server, and waitpid reaps it so that no zombie is left.
struct ContentServer {
    pid_t pid = -1;
    std::string url;
    ~ContentServer() {
        // The guard matters beyond a failed start: kill with -1 would signal every process this
        // user may signal, and with 0 the whole process group.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// nginx on the repo's configuration over the build's server tree, as ./dev run serves it.
void StartServer(const CheckOptions& o, ContentServer& server) {
    const fs::path urlFile = o.work / "server.url";
    server.pid = events::Spawn(
        {(o.build / "bin/shooter-serve").string(), "--root", (o.build / "server").string(), "--prefix",
         (o.work / "nginx").string(), "--port", "0", "--url-file", urlFile.string()},
        o.work / "server.log");
    const double deadline = engine::Clock::SteadySeconds() + 10;
    // Polls every 20 ms for at most 10 s. When the time runs out the url stays empty, and RunCheck
    // then starts the game without --content-server instead of failing.
    while (engine::Clock::SteadySeconds() < deadline) {
        // An empty file counts as not ready, because it can exist before its text is written. Only
        // the first line is taken, without its line ending.
        if (auto url = engine::ReadFileText(urlFile); url && !url->empty()) {
            server.url = std::string(url->substr(0, url->find_first_of("\r\n")));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::vector<float> LoadShot(const fs::path& wav) {
    auto bytes = engine::ReadFileBytes(wav);
    if (!bytes) return {};
    std::string error;
    auto clip = engine::AudioClip::DecodeWav(*bytes, wav.filename().string(), &error);
    return clip ? Mono(clip->data()) : std::vector<float>{};
}

// Stops at the first thing that is missing and names it in failure. The audio is filled in before
// the beat map is looked up, so callers must test failure and not whether mono is empty.
SongMaterial LoadSong(const CheckOptions& o, int song) {
    SongMaterial m;
    const auto table = engine::ReadFileText(o.assets / "content/tables/songTable.txt");
    const auto rows = table ? TableParser::ParseText<SongData>(*table, "songTable") : std::nullopt;
    const SongData* row = rows ? FindRow(*rows, song) : nullptr;
    // The comma operator sets the message first and then yields m as the value returned; the
    // returns below work the same way.
    if (!row) return m.failure = "song " + std::to_string(song) + " is not in the song table", m;
    const fs::path mp3 = SongMp3(o, song);
    auto bytes = mp3.empty() ? std::nullopt : engine::ReadFileBytes(mp3);
    if (!bytes)
        return m.failure = "no packed MP3 for song " + std::to_string(song) + " (pack the content)", m;
    std::string error;
    auto clip = engine::AudioClip::DecodeMp3(*bytes, mp3.filename().string(), &error);
    if (!clip) return m.failure = error, m;
    m.mono = Mono(clip->data());
    const auto text = BeatMapText(o, row->configNote);
    const auto entries =
        text ? GunJsonUtils::ParseJsonList<NodeTableData>(*text, row->configNote) : std::nullopt;
    if (!entries)
        return m.failure = "no beat map for song " + std::to_string(song) + " (pack the content)", m;
    // Every entry adds its moments to the same vector, so they arrive entry by entry and not
    // necessarily in time order.
    for (const NodeTableData& e : *entries)
        GunBlockScript::SoundingMoments(GunNodeTable::ToNodeData(e), row->bpm, m.moments);
    // MatchShots requires sorted moments, since it looks for the nearest one to each shot.
    std::sort(m.moments.begin(), m.moments.end());
    return m;
}

SongReport Measure(int song, const std::vector<float>& stereo, const SongMaterial& material,
                   const std::vector<float>& shotMono) {
    SongReport r;
    r.song = song;
    const std::vector<float> captured = Mono(stereo);
    r.seconds = static_cast<double>(captured.size()) / kRate;
    r.alignment = AlignSong(captured, material.mono);
    // A copy, because SubtractSong works in place and ExplainedByWindow needs the stream both
    // before and after.
    std::vector<float> rest = captured;
    SubtractSong(rest, material.mono, r.alignment);
    // Only the stretch the song covers is judged, from its lag to its lag plus its length in
    // frames; silence or menu sound around it would otherwise count as badly explained.
    const auto windows = ExplainedByWindow(captured, rest, r.alignment.lag,
                                           r.alignment.lag + static_cast<int64_t>(material.mono.size()), 2.0);
    // Starts from the default of 1 and only goes down: shares of 0.98, 0.40 and 0.95 leave 0.40.
    // With no window at all it stays 1.
    for (double w : windows) r.worstWindow = std::min(r.worstWindow, w);
    // A shot at the game's level is 0.7 of the clip; half of that is a shot for certain.
    const auto shots = FindShots(rest, shotMono, 0.35);
    r.shots = MatchShots(shots, material.moments, r.alignment, static_cast<int64_t>(material.mono.size()));
    return r;
}

std::vector<SongReport> MeasureFile(const CheckOptions& o, const fs::path& raw) {
    // Needs at least one id in songs, and only the first is used. The stream must come from that
    // song and from the gun in the options, since both serve as templates.
    const int song = o.songs.front();
    const SongMaterial material = LoadSong(o, song);
    if (!material.failure.empty()) return {Failed(song, material.failure)};
    const std::vector<float> shot = LoadShot(o.build / "Resources/Audios/gunSound" / (o.gun + ".wav"));
    if (shot.empty()) return {Failed(song, "no shot sound " + o.gun)};
    const std::vector<float> stereo = ReadCapture(raw);
    if (stereo.empty()) return {Failed(song, "nothing captured in " + raw.string())};
    return {Measure(song, stereo, material, shot)};
}

std::vector<SongReport> RunCheck(const CheckOptions& given, std::ostream& log) {
    CheckOptions o = given;
    if (o.shooter.empty()) o.shooter = o.build / "bin/shooter";
    bool madeWork = false;
    if (o.work.empty()) {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string then holds the real path.
        std::string pattern = (fs::temp_directory_path() / "shooter-capture-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return {Failed(0, "cannot make a work directory")};
        o.work = pattern;
        // Set only for a directory made here, so the clean-up at the end never deletes one the
        // caller named.
        madeWork = true;
    }
    fs::create_directories(o.work);
    std::vector<SongReport> reports;
    const std::vector<float> shot = LoadShot(o.build / "Resources/Audios/gunSound" / (o.gun + ".wav"));
    const std::vector<std::string> content = {"--content", (o.build / "packaged").string(), "--no-ads"};

    // A profile past the tutorial, made headless, so each captured run plays its song alone.
    const fs::path profile = o.work / "profile";
    // A named work directory may hold the profile of an earlier check, which must not carry over
    // into this one.
    fs::remove_all(profile);
    std::vector<std::string> tutorial = {o.shooter.string(), "--headless", "--autoplay", "--data-dir",
                                         profile.string()};
    tutorial.insert(tutorial.end(), content.begin(), content.end());
    log << "capture: a profile past the tutorial (headless)\n";
    if (events::Run(tutorial, o.work / "profile.log") != 0 || shot.empty()) {
        const std::string why = shot.empty()
                                    ? "no shot sound " + o.gun + " in " + (o.build / "Resources").string()
                                    : "the tutorial run failed: " + events::Tail(o.work / "profile.log", 5);
        // Song 0 marks a failure that came before any song was tried.
        return {Failed(0, why)};
    }
    // Written before the loop copies the profile, so every song's run plays with the same offset.
    if (o.offsetMs != 0) {
        // As the calibration would store it: judgement moves, the shots stay with the music.
        auto store = engine::SettingsStore::Open(profile / "settings.sqlite");
        store->SetInt("AudioOffsetMs", o.offsetMs);
    }
    ContentServer server;
    StartServer(o, server);

    // A song that fails adds its report and the loop goes on, so there is one report per id, in
    // the order given.
    for (int song : o.songs) {
        SongReport r;
        r.song = song;
        const SongMaterial material = LoadSong(o, song);
        if (!material.failure.empty()) {
            r.failure = material.failure;
            reports.push_back(r);
            continue;
        }
        const fs::path data = o.work / ("data-" + std::to_string(song));
        const fs::path raw = o.work / (std::to_string(song) + ".raw");
        const fs::path runLog = o.work / (std::to_string(song) + ".log");
        // Each song starts from a fresh copy of the profile, so nothing one run stores can change
        // the next.
        fs::remove_all(data);
        fs::copy(profile, data, fs::copy_options::recursive);
        // Without this, a run that wrote no stream could be measured on the one left by an earlier
        // check.
        fs::remove(raw);
        // The real frame loop and sound device, without a display: the dummy video driver draws
        // nowhere, the disk driver writes what the mixer made, at the pace of a sound card.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        std::vector<std::string> args = {o.shooter.string(),   "--autoplay", "--song",
                                         std::to_string(song), "--data-dir", data.string()};
        args.insert(args.end(), content.begin(), content.end());
        if (!server.url.empty()) args.insert(args.end(), {"--content-server", server.url});
        log << "capture: song " << song << " in real time\n" << std::flush;
        const int code = events::Run(args, runLog);
        // The game takes these variables from this process's environment, so they must be set
        // before the run; they are cleared right after it so that no later child inherits them.
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_VIDEODRIVER");
        r.result = ResultLine(runLog, song);
        r.clock = ClockLine(runLog);
        // An exit code of 0 is not enough: without a result line in the log there is no sign that
        // the play reached its end.
        if (code != 0 || r.result.empty()) {
            r.failure = "the run of song " + std::to_string(song) + " failed (exit " + std::to_string(code) +
                        "): " + events::Tail(runLog, 5);
            reports.push_back(r);
            continue;
        }
        const std::vector<float> stereo = ReadCapture(raw);
        if (stereo.empty()) {
            r.failure = "the disk driver wrote nothing to " + raw.string();
            reports.push_back(r);
            continue;
        }
        // Measure builds a new report and knows nothing of the log, so the two lines read from it
        // are carried over by hand.
        SongReport measured = Measure(song, stereo, material, shot);
        measured.result = r.result;
        measured.clock = r.clock;
        reports.push_back(measured);
    }
    if (madeWork && !o.keep) fs::remove_all(o.work);
    return reports;
}

}  // namespace capture
