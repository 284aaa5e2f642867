// The facade end to end: content packed by shooter-pack, the packaged tree read through file://,
// the server tree served by a real local HTTP server.
#include "game/resource/GunResourceManager.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "game/resource/GunConsts.h"
#include "tests/game/resource/ContentFixture.h"
#include "tests/support/AudioFixtures.h"

namespace {

using testing_support::ReadFile;
using testing_support::StepUntilReal;
using testing_support::WriteFile;

const std::string kSongTable = "id\tname\tconfigNote\n1008\tGuide\t1008\n1\tFirst\t1\n5\tFifth\t5\n";
// A real MP3 per song, each of its own length so a clip tells which file it came from.
std::string Mp3(const std::string& id) {
    const double seconds = id == "1008" ? 4.0 : 4.0 + 0.5 * std::stod(id);
    return ReadFile(testing_support::RenderScoreCached(testing_support::ShortScore(seconds)).mp3);
}
std::string Notes(const std::string& id) {
    return R"([{"Index":1,"type":1,"time":0.5,"x":0.25,"p":)" + id + "}]";
}

class GunResourceManagerTest : public content_test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        assets_ = data_ / "assets";
        out_ = data_ / "out";
        WriteFile(assets_ / "settings.json", R"({"appVersion":"1.0.0","packageId":"t"})");
        WriteFile(assets_ / "content/tables/songTable.txt", kSongTable);
        WriteFile(assets_ / "content/tables/gunTable.txt", "id\tlevel\n1\t1\n2\t2\n");
        for (std::string id : {"1008", "1", "2", "5"}) {
            WriteFile(assets_ / "content/songs" / (id + ".mp3"), Mp3(id));
            WriteFile(assets_ / "content/notes" / (id + ".json"), Notes(id));
        }
        ASSERT_EQ(testing_support::RunProgram({(testing_support::BuildDir() / "bin/shooter-pack").string(),
                                               "--assets", assets_.string(), "--out", out_.string()}),
                  0);
        auto settings = engine::BuildSettings::Load(out_ / "packaged/settings.json");
        settings->contentServerUrl = server_.BaseUrl();
        engine::BuildSettings::SetCurrent(std::move(settings));
        server_.ServeDirectory(out_ / "server");
        FileUtility::SetStreamingAssetsRoot(out_ / "packaged");
        GunResmgrNative::ResetForTests();
        // The engine's decoder, watched: which bytes reached it tells where a song was read from.
        GunAudioDecoder::SetDecoder(
            [this](std::span<const uint8_t> mp3, const std::string& name, std::string& error) {
                decoded_.push_back({name, std::string(mp3.begin(), mp3.end())});
                return GunAudioDecoder::DecodeMp3(mp3, name, error);
            });
    }
    void TearDown() override {
        GunAudioDecoder::SetDecoder(nullptr);
        ContentTest::TearDown();
    }

    GunResourceManager& Facade() { return *GunResourceManager::Instance(); }
    void Boot() {
        bool init = false, config = false;
        Facade().BeginInit([&] { init = true; });
        ASSERT_TRUE(StepUntilReal([&] { return init; }));
        Facade().LoadAllConfig([&] { config = true; });
        ASSERT_TRUE(StepUntilReal([&] { return config; }));
    }
    struct Audio {
        bool answered = false;
        GunResourceManager::Clip clip;
        std::optional<std::string> error;
    };
    Audio LoadSong(const std::string& id) {
        Audio a;
        Facade().LoadAudio(
            id,
            [&](GunResourceManager::Clip c, const auto& e) {
                a = {true, c, e};
            },
            nullptr);
        EXPECT_TRUE(StepUntilReal([&] { return a.answered; }));
        return a;
    }

    std::filesystem::path assets_, out_;
    std::vector<std::pair<std::string, std::string>> decoded_;
};

TEST_F(GunResourceManagerTest, BootDeciphersEveryTableUnderBothSpellings) {
    Boot();
    EXPECT_EQ(Facade().LoadText("Tables/songTable"), kSongTable);
    EXPECT_EQ(Facade().LoadText("Tables/songTable.txt"), kSongTable);
    EXPECT_EQ(Facade().loadedTexts.size(), 2u);
    EXPECT_FALSE(Facade().LoadText("Tables/missing"));
}

TEST_F(GunResourceManagerTest, BeatMapIsDecipheredOnceThenServedFromMemory) {
    Boot();
    std::optional<std::string> text;
    Facade().LoadText(
        GunConsts::GetNotePath("1"), [&](const auto& t, const auto&) { text = t; }, nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return text.has_value(); }));
    EXPECT_EQ(*text, Notes("1"));
    const int before = Facade().Resmgr->taskState.taskcount;
    std::optional<std::string> again;
    Facade().LoadText(
        GunConsts::GetNotePath("1"), [&](const auto& t, const auto&) { again = t; }, nullptr);
    EXPECT_EQ(again, Notes("1"));  // at once, no new request
    EXPECT_EQ(Facade().Resmgr->taskState.taskcount, before);
}

TEST_F(GunResourceManagerTest, PackagedSongPlaysFromThePackageAndOthersDownloadOnce) {
    Boot();
    auto guide = LoadSong("1008");
    EXPECT_TRUE(guide.clip);
    EXPECT_TRUE(server_.Requests().empty());
    ASSERT_EQ(decoded_.size(), 1u);
    EXPECT_EQ(decoded_[0].second, Mp3("1008"));

    const std::string stored = "Songs/" + engine::Md5Hex(std::string_view("5")) + ".mp3";
    auto fifth = LoadSong("Songs/5.mp3");
    ASSERT_TRUE(fifth.clip) << fifth.error.value_or("");
    EXPECT_EQ(server_.RequestCount("/shooter/resources/" + stored), 1);
    EXPECT_EQ(ReadFile(Cache() / "resources" / stored), Mp3("5"));
    EXPECT_NE(ReadFile(Cache() / "resources.ver.txt").find(stored + "|" + engine::Sha1Base64(Mp3("5")) + "|"),
              std::string::npos);
    EXPECT_NEAR(fifth.clip->length(), 6.5, 0.2);
    EXPECT_TRUE(Facade().IsLoaded("5"));
    EXPECT_EQ(LoadSong("5").clip, fifth.clip);

    // The next run reads it from the cache.
    Facade().ClearAudioAsset();
    EXPECT_FALSE(Facade().IsLoaded("5"));
    GunResmgrNative::ResetForTests();
    Facade().Resmgr = &GunResmgrNative::Instance();
    Boot();
    EXPECT_TRUE(LoadSong("5").clip);
    EXPECT_EQ(server_.RequestCount("/shooter/resources/" + stored), 1);
}

TEST_F(GunResourceManagerTest, SongAskedForAgainWhileDownloadingIsFetchedOnceForTheLaterCaller) {
    Boot();
    int first = 0;
    Audio second;
    Facade().LoadAudio(
        "5", [&](GunResourceManager::Clip, const auto&) { ++first; }, nullptr);
    Facade().LoadAudio(
        "5",
        [&](GunResourceManager::Clip c, const auto& e) {
            second = {true, c, e};
        },
        nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return second.answered; }));
    for (int i = 0; i < 5; ++i) testing_support::StepFrames(1);
    EXPECT_EQ(first, 0);
    ASSERT_TRUE(second.clip) << second.error.value_or("");
    EXPECT_NEAR(second.clip->length(), 6.5, 0.2);
    EXPECT_EQ(
        server_.RequestCount("/shooter/resources/Songs/" + engine::Md5Hex(std::string_view("5")) + ".mp3"),
        1);
}

// Requests are keyed by their full URL, so the facade asks for the URL the song really travels by.
TEST_F(GunResourceManagerTest, ProgressOfASongDownloadIsSeenByItsLogicalName) {
    Boot();
    const std::string stored = "Songs/" + engine::Md5Hex(std::string_view("5")) + ".mp3";
    server_.SetFault("/shooter/resources/" + stored, testing_support::HttpServer::Fault::Trickle, 500, 1);
    EXPECT_EQ(Facade().GetProgress("Songs/5.mp3"), 0.f);
    Audio a;
    float reported = 0;
    Facade().LoadAudio(
        "5",
        [&](GunResourceManager::Clip c, const auto& e) {
            a = {true, c, e};
        },
        [&](float p) { reported = p; });
    ASSERT_TRUE(StepUntilReal([&] { return Facade().GetProgress("Songs/5.mp3") > 0 || a.answered; }));
    EXPECT_FLOAT_EQ(Facade().GetProgress("Songs/5.mp3"), reported);
    EXPECT_FALSE(a.answered) << "the trickle should take seconds";
    EXPECT_LT(Facade().GetProgress("Songs/5.mp3"), 1.f);
    ASSERT_TRUE(StepUntilReal([&] { return a.answered; }, 120));
    EXPECT_TRUE(a.clip) << a.error.value_or("");
}

TEST_F(GunResourceManagerTest, SongMissingEverywhereAnswersWithAnErrorAndIsNotCached) {
    Boot();
    auto a = LoadSong("99");
    EXPECT_FALSE(a.clip);
    ASSERT_TRUE(a.error);
    EXPECT_NE(a.error->find("下载size==0"), std::string::npos);
    EXPECT_FALSE(Facade().IsLoaded("99"));
}

TEST_F(GunResourceManagerTest, UnreadableConfigFileIsCountedSoBootGoesOn) {
    // Damage one enciphered table in the package: it no longer deciphers.
    const auto tables = out_ / "packaged/config_100/Tables";
    const auto broken = tables / engine::Md5Hex(std::string_view("gunTable.txt"));
    WriteFile(broken, "not sixteen");
    Boot();
    EXPECT_TRUE(log_.Contains("config file does not decipher"));
    EXPECT_EQ(Facade().LoadText("Tables/songTable"), kSongTable);
    EXPECT_FALSE(Facade().LoadText("Tables/gunTable"));
}

TEST_F(GunResourceManagerTest, EmptyConfigurationGroupFinishesAtOnce) {
    WriteFile(out_ / "packaged/allver_100.ver.txt", "Ver:1\nresources|h|0\n");
    bool init = false;
    Facade().BeginInit([&] { init = true; });
    ASSERT_TRUE(StepUntilReal([&] { return init; }));
    bool config = false;
    Facade().LoadAllConfig([&] { config = true; });
    EXPECT_TRUE(config);
}

// The first run of the killed-download case, run in its own process. Skipped unless the parent
// asks.
class KilledRunChild : public testing_support::EngineTest {};

TEST_F(KilledRunChild, DISABLED_DownloadsUntilKilled) {
    const char* root = std::getenv("SHOOTER_KILLED_RUN_ROOT");
    const char* url = std::getenv("SHOOTER_KILLED_RUN_SERVER");
    if (!root || !url) GTEST_SKIP();
    FileUtility::SetStreamingAssetsRoot(std::filesystem::path(root) / "out/packaged");
    FileUtility::SetPersistentRoot(std::filesystem::path(root) / "data");
    auto settings = engine::BuildSettings::Load(std::filesystem::path(root) / "out/packaged/settings.json");
    settings->contentServerUrl = url;
    engine::BuildSettings::SetCurrent(std::move(settings));
    GunResourceManager& facade = *GunResourceManager::Instance();
    bool init = false;
    facade.BeginInit([&] { init = true; });
    // A failure here ends the child at once, which the parent reports.
    ASSERT_TRUE(StepUntilReal([&] { return init; }, 120));
    facade.LoadAudio(
        "5", [](auto, const auto&) {}, nullptr);
    StepUntilReal([] { return false; }, 600);
    FAIL() << "not killed within 10 minutes";
}

TEST_F(GunResourceManagerTest, DownloadKilledMidwayResumesOnTheNextRun) {
    const std::string stored = "Songs/" + engine::Md5Hex(std::string_view("5")) + ".mp3";
    const std::string body = Mp3("5");
    WriteFile(out_ / "server/shooter/resources" / stored, body);
    server_.SetFault("/shooter/resources/" + stored, testing_support::HttpServer::Fault::Trickle, 100, 1);
    const auto temp = Cache() / "resources" / (stored + ".temp");
    const pid_t pid = testing_support::StartProgram(
        {std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=KilledRunChild.DISABLED_DownloadsUntilKilled", "--gtest_also_run_disabled_tests"},
        {.env = {"SHOOTER_KILLED_RUN_ROOT=" + data_.path().string(),
                 "SHOOTER_KILLED_RUN_SERVER=" + server_.BaseUrl()}});
    ASSERT_GT(pid, 0);
    // Killed once bytes are really on disk; a child that ended by itself is reported as such. A
    // loaded machine may take many seconds to start the child, so the deadline is generous.
    std::error_code ec;
    int status = 0;
    bool exited = false;
    const bool grown = testing_support::WaitUntilReal(
        [&] {
            if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
            const auto n = std::filesystem::file_size(temp, ec);
            return exited || (!ec && n >= 2000);
        },
        120);
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_FALSE(exited) << "the child ended before it was killed, status " << status;
    ASSERT_TRUE(grown) << "no bytes in " << temp << " within 120 s; requests " << server_.Requests().size();
    const auto partial = std::filesystem::file_size(temp, ec);
    ASSERT_FALSE(ec) << ec.message() << " " << temp << " requests " << server_.Requests().size();
    ASSERT_GT(partial, 0u);
    ASSERT_LT(partial, body.size());

    Boot();
    auto a = LoadSong("5");
    ASSERT_TRUE(a.clip) << a.error.value_or("");
    EXPECT_EQ(server_.Requests().back().range, "bytes=" + std::to_string(partial) + "-");
    EXPECT_EQ(decoded_.back().second, body);
}

}  // namespace
