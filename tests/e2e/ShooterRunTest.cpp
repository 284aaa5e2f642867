// The shipped executable end to end on a fresh data directory, headless with the autoplay bot:
// start-up, the tutorial song, its result, the main screen, then a song that is not packaged,
// entered from the song list and downloaded from a local content server, played, and back.
// A second run in the same directory skips the tutorial and keeps what the first one earned.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/store/SettingsStore.h"
#include "game/data/GunGameData.h"
#include "game/resource/GunResourceManager.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

struct RunResult {
    int code = -1;
    std::vector<nlohmann::json> results;  // the JSON result lines, in order
    std::string out, err;
};

class ShooterRunTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const auto packaged = BuildDir() / "packaged";
        ASSERT_TRUE(std::filesystem::exists(packaged / "settings.json")) << "content not packed";
        StartContentServer();
        // The packed settings, with nothing reaching past this machine.
        auto doc = nlohmann::json::parse(ReadFile(packaged / "settings.json"));
        if (doc.contains("revenue")) doc["revenue"]["configHost"] = "";
        settings_ = data_ / "settings.json";
        WriteFile(settings_, doc.dump());
    }

    // `level` empty: the run's own default log level.
    RunResult Shooter(std::vector<std::string> args, const std::string& level = "warning") {
        const auto out = data_ / "stdout.txt", err = data_ / "stderr.txt";
        std::vector<std::string> all = {(BuildDir() / "bin/shooter").string(),
                                        "--headless",
                                        "--data-dir",
                                        (data_ / "profile").string(),
                                        "--settings",
                                        settings_.string(),
                                        "--content",
                                        (BuildDir() / "packaged").string(),
                                        "--content-server",
                                        base_};
        if (!level.empty()) all.insert(all.end(), {"--log-level", level});
        all.insert(all.end(), args.begin(), args.end());
        RunResult r;
        // A run that hangs is killed and fails (code -1) well before the case's own timeout.
        r.code = RunProgram(all, {.out = out, .err = err}, 120);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_discarded() && j.is_object() && j.value("event", "") == "result")
                r.results.push_back(j);
        }
        return r;
    }

    // The content server `./dev run` uses (nginx on deploy/nginx), on a free port of 127.0.0.1.
    void StartContentServer() {
        server_ = std::make_unique<ContentServer>(BuildDir() / "server");
        ASSERT_FALSE(server_->url().empty()) << "the content server did not come up";
        base_ = server_->url();
    }
    void TearDown() override {
        server_.reset();
        EngineTest::TearDown();
    }
    bool Cached(const std::string& stored) const {
        return std::filesystem::exists(data_ / "profile/vercache/resources" / stored);
    }

    // The product events the runs queued, in order, as shooter-events prints them.
    std::vector<std::string> TrackedEvents() {
        const auto out = data_ / "events.txt";
        RunProgram({(BuildDir() / "bin/shooter-events").string(), "--data-dir", (data_ / "profile").string()},
                   {.out = out});
        std::vector<std::string> names;
        std::istringstream lines(ReadFile(out));
        for (std::string line; std::getline(lines, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.contains("event")) continue;
            const auto& e = j["event"];
            if (e.value("service", "") == "product" && e.value("kind", "") == "track")
                names.push_back(e.value("name", ""));
        }
        return names;
    }

    // The profile the runs left behind, read with the game's own accessors.
    void OpenProfile() {
        engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(data_ / "profile/settings.sqlite"));
    }

    std::unique_ptr<ContentServer> server_;
    std::string base_;
    std::filesystem::path settings_;
};

TEST_F(ShooterRunTest, FreshInstallPlaysTheTutorialThenADownloadedSongAndARestartKeepsTheProgress) {
    // Song 5 is not packaged: its audio and beat map come from the server.
    const std::string song5 = GunResourceManager::StoredAudioName("Songs/5.mp3");
    ASSERT_FALSE(std::filesystem::exists(BuildDir() / "packaged/resources" / song5));

    RunResult first = Shooter({"--autoplay", "--song", "5"});
    ASSERT_EQ(first.code, 0) << first.out;
    ASSERT_EQ(first.results.size(), 2u) << first.out;
    EXPECT_EQ(first.results[0]["song"], 1008);
    EXPECT_EQ(first.results[1]["song"], 5);
    for (const auto& r : first.results) {
        EXPECT_EQ(r["finished"], true);
        EXPECT_EQ(r["miss"], 0);
        EXPECT_EQ(r["stars"], 3);
    }
    EXPECT_TRUE(Cached(song5));

    // Each play reports its way through the screens in the order a player goes through them.
    const std::vector<std::string> events = TrackedEvents();
    std::vector<std::string> expected = {"ta_app_start"};
    for (int play = 0; play < 2; ++play)
        for (const char* name : {"load_begin", "load_success", "enter_ingame", "click_ingame_taptoplay",
                                 "enter_overpage", "click_overpage_return"})
            expected.push_back(name);
    size_t at = 0;
    for (const std::string& name : events)
        if (at < expected.size() && name == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "missing from the queued events in order: "
                                   << expected[std::min(at, expected.size() - 1)];

    OpenProfile();
    const int64_t gold = GunGameData::GetMyGold();
    const int64_t diamonds = GunGameData::GetMyDiamond();
    EXPECT_GT(gold, 0);
    EXPECT_EQ(GunGameData::IsGuide(), 0);
    EXPECT_EQ(GunGameData::GetLocalSongData(5).isUnlock, 1);
    EXPECT_EQ(GunGameData::GetLocalSongData(5).starNum, 3);
    EXPECT_EQ(GunGameData::GetLocalSongData(1008).starNum, 3);
    engine::SettingsStore::SetCurrent(nullptr);

    // Again in the same directory: no tutorial, the song is in the cache, nothing is lost.
    const auto cachedAt = std::filesystem::last_write_time(data_ / "profile/vercache/resources" / song5);
    RunResult second = Shooter({"--autoplay", "--song", "1"});
    ASSERT_EQ(second.code, 0) << second.out;
    ASSERT_EQ(second.results.size(), 1u) << second.out;
    EXPECT_EQ(second.results[0]["song"], 1);
    EXPECT_EQ(std::filesystem::last_write_time(data_ / "profile/vercache/resources" / song5), cachedAt);
    OpenProfile();
    EXPECT_GE(GunGameData::GetMyGold(), gold);
    EXPECT_GE(GunGameData::GetMyDiamond(), diamonds);
    EXPECT_EQ(GunGameData::GetLocalSongData(5).isUnlock, 1);
    EXPECT_EQ(GunGameData::GetLocalSongData(5).starNum, 3);
    EXPECT_EQ(GunGameData::GetLocalSongData(1).starNum, 3);
    engine::SettingsStore::SetCurrent(nullptr);
}

// The step rate of a headless run changes nothing a play scores: the tutorial and a packaged
// song with holds, perfect at 30 and at 240 steps a second, print the same result lines.
TEST_F(ShooterRunTest, TheStepRateChangesNothingTheResultLinesSay) {
    std::vector<std::vector<nlohmann::json>> runs;
    for (const char* hz : {"30", "240"}) {
        SCOPED_TRACE(hz);
        std::filesystem::remove_all(data_ / "profile");
        RunResult r = Shooter({"--autoplay", "--song", "2", "--step-hz", hz});
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_EQ(r.results.size(), 2u) << r.out;
        for (const auto& line : r.results) {
            EXPECT_EQ(line["miss"], 0);
            EXPECT_EQ(line["good"], 0);
        }
        runs.push_back(r.results);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(Shooter({"--step-hz", "0", "--frames", "1"}).code, 0) << "a rate that cannot step is refused";
}

// A careless bot told to take the relive offer dies, relives (free in the tutorial, through the
// rewarded ad afterwards), comes late to some blocks and finishes; each result line says how
// often it relived.
TEST_F(ShooterRunTest, ACarelessBotTakesTheReliveOfferAndTheResultLineCountsIt) {
    RunResult r = Shooter({"--autoplay", "0.85", "--relive", "--song", "2"});
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(r.results.size(), 2u) << r.out;
    int relives = 0, goods = 0;
    for (const auto& line : r.results) {
        EXPECT_EQ(line["finished"], true) << "no offer ran out";
        ASSERT_TRUE(line.contains("relives"));
        relives += line["relives"].get<int>();
        goods += line["good"].get<int>();
    }
    EXPECT_GT(relives, 0);
    EXPECT_GT(goods, 0);
}

// At the default level a whole run says little besides its result lines: no line a frame, and no
// analytics or ad detail (the relive's rewarded ads and their waits are the loudest path).
TEST_F(ShooterRunTest, AWholeRunAtTheDefaultLevelPrintsItsResultsAndAFewLinesBesides) {
    RunResult r = Shooter({"--autoplay", "0.85", "--relive", "--song", "2"}, "");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.results.size(), 2u) << r.out;
    std::vector<std::string> others;
    std::istringstream lines(r.out + r.err);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"event\":\"result\"") == std::string::npos) others.push_back(line);
    // The flow's own milestones (entering and leaving the song, the end) and the sound device's.
    EXPECT_LE(others.size(), 12u) << r.out << r.err;
    for (const std::string& line : others) {
        EXPECT_EQ(line.find("[AdManager]"), std::string::npos) << line;
        EXPECT_EQ(line.find("ThinkingAnalytics"), std::string::npos) << line;
    }
}

// A song of the player's own, imported by the command-line importer at each difficulty, plays in
// the shipped game like any other: the bot at full accuracy earns all three stars on every map.
// One removed is gone for good: its files, its progress, and from the list of the next run.
TEST_F(ShooterRunTest, OwnSongsPlayToThreeStarsAtEveryDifficultyAndARemovedOneIsGoneAfterARestart) {
    const auto mp3 = RenderScoreCached(ImportScore({132, 0.25, 1, 24, 5})).mp3;
    const std::string importer = (BuildDir() / "bin/shooter-import").string();
    const std::string profile = (data_ / "profile").string();
    for (int d = 1; d <= 4; ++d)
        ASSERT_EQ(RunProgram({importer, mp3.string(), "--data-dir", profile, "--difficulty",
                              std::to_string(d), "--title", "Mine " + std::to_string(d)}),
                  0);
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE(d);
        const int id = 1000000 + d;
        RunResult r = Shooter({"--autoplay", "--song", std::to_string(id)});
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_FALSE(r.results.empty());
        const auto& result = r.results.back();
        EXPECT_EQ(result["song"], id);
        EXPECT_EQ(result["stars"], 3);
        EXPECT_EQ(result["miss"], 0);
        EXPECT_EQ(result["finished"], true);
    }

    ASSERT_EQ(RunProgram({importer, "--remove", "1000002", "--data-dir", profile}), 0);
    EXPECT_FALSE(std::filesystem::exists(data_ / "profile/mysongs/1000002.mp3"));
    EXPECT_FALSE(std::filesystem::exists(data_ / "profile/mysongs/1000002.json"));
    RunResult gone = Shooter({"--autoplay", "--song", "1000002"});
    EXPECT_EQ(gone.code, 1) << "the next run's list has no such song";
    OpenProfile();
    EXPECT_EQ(GunGameData::GetLocalSongData(1000002).starNum, 0) << "its stars went with it";
    EXPECT_EQ(GunGameData::GetLocalSongData(1000003).starNum, 3) << "the others keep theirs";
    engine::SettingsStore::SetCurrent(nullptr);
}

TEST_F(ShooterRunTest, ASongThatIsNotInTheListFailsTheRunWithAReason) {
    RunResult r = Shooter({"--autoplay", "--song", "777"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("song 777 is not in the song list"), std::string::npos) << r.err;
}

// The content server is gone: the song cannot download, the game goes back to the song list, and
// the run says it did not do its job, with the download's own reason, rather than ending as if the
// song had been played.
TEST_F(ShooterRunTest, ASongThatCannotBeDownloadedFailsTheRunWithAReason) {
    server_.reset();
    RunResult r = Shooter({"--autoplay", "--song", "5"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find("shooter: song 5: the "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("connection refused"), std::string::npos) << r.err;
    ASSERT_EQ(r.results.size(), 1u) << r.out;
    EXPECT_EQ(r.results[0]["song"], 1008) << "the tutorial still played";
}

}  // namespace

namespace {
// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
    const std::string bytes = ReadFile(file);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}
}  // namespace

TEST_F(ShooterRunTest, AScreenshotTakesTheAskedSizeAndABadSizeIsRefused) {
    const auto png = data_ / "wide.png";
    RunResult r = Shooter({"--size", "800x960", "--screenshot", png.string(), "--seconds", "0.5"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(PngSize(png), (std::pair{800, 960}));
    for (const char* bad : {"800", "0x960", "800x", "wide"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(Shooter({"--size", bad, "--frames", "1"}).code, 0);
    }
    for (const char* bad : {"0", "5", "fast"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(Shooter({"--step-hz", bad, "--frames", "1"}).code, 0);
    }
}

namespace {

// A picture is made in lockstep: the same flags on the same start give the same PNG, byte for
// byte, however the network thread and the decoder happen to be scheduled (here: the tutorial's
// first seconds on a fresh profile, which read and decipher every table and decode the song).
TEST_F(ShooterRunTest, TheSameScreenshotFlagsGiveTheSamePicture) {
    std::vector<std::string> pictures;
    for (int run = 0; run < 2; ++run) {
        std::filesystem::remove_all(data_ / "profile");
        const auto png = data_ / ("run" + std::to_string(run) + ".png");
        RunResult r = Shooter({"--autoplay", "--screenshot", png.string(), "--seconds", "9", "--step-hz", "30"});
        ASSERT_EQ(r.code, 0) << r.out;
        pictures.push_back(ReadFile(png));
        ASSERT_GT(pictures.back().size(), 1000u);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "two runs of the same flags drew different pictures";
}

}  // namespace

namespace {

// Ads are in every run: a headless run goes through the house ads (the run's own flow closes
// each as a player would) and still ends by itself; --no-ads leaves them out.
TEST_F(ShooterRunTest, AHeadlessRunSitsThroughItsAdsAndEndsByItselfUnlessAdsAreOff) {
    RunResult with = Shooter({"--autoplay", "--song", "2"});
    ASSERT_EQ(with.code, 0) << with.err;
    ASSERT_EQ(with.results.size(), 2u) << with.out;
    const auto shown = TrackedEvents();
    EXPECT_GT(std::count(shown.begin(), shown.end(), "ad_impression"), 0) << "no ad was shown";

    std::filesystem::remove_all(data_ / "profile");
    RunResult without = Shooter({"--autoplay", "--song", "2", "--no-ads"});
    ASSERT_EQ(without.code, 0) << without.err;
    ASSERT_EQ(without.results.size(), 2u) << without.out;
    const auto none = TrackedEvents();
    EXPECT_EQ(std::count(none.begin(), none.end(), "ad_impression"), 0);
}

}  // namespace
