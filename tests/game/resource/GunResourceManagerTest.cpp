// The facade end to end: content packed by shooter-pack, the packaged tree read through file://,
// the server tree served by nginx on the repo's configuration. ContentFaultTest meets every way a
// server or network was seen to misbehave: nginx serving a broken tree or in its slow mode where
// that makes the fault, the fault server where nginx will not make it (each row says which).
#include "game/resource/GunResourceManager.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/audio/AudioClip.h"
#include "game/base/GunConsts.h"
#include "tests/game/resource/ContentFixture.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ServerThread.h"
#include "tests/support/TestCertificate.h"

namespace {

using testing_support::ReadFile;
using testing_support::StepUntilReal;
using testing_support::WriteFile;

// Lists songs 1008, 1 and 5 but not 2, although SetUp also writes a song and a beat map for 2;
// Mp3("2") later becomes the new content of song 5. LoadText must return this string unchanged,
// tabs and newlines included.
const std::string kSongTable = "id\tname\tconfigNote\n1008\tGuide\t1008\n1\tFirst\t1\n5\tFifth\t5\n";
// A real MP3 per song, each of its own length so a clip tells which file it came from.
std::string Mp3(const std::string& id) {
    // Song 1 lasts 4.5 s, song 2 lasts 5.0 s and song 5 lasts 6.5 s. The same formula would make
    // 1008 last 508 s, so it gets a fixed 4.0. std::stod throws on an id that does not start with
    // a number.
    const double seconds = id == "1008" ? 4.0 : 4.0 + 0.5 * std::stod(id);
    // Tests call this again to compare with bytes that were downloaded or decoded, so the same id
    // must give the same bytes every time.
    return ReadFile(testing_support::RenderScoreCached(testing_support::ShortScore(seconds)).mp3);
}
// The id goes in unquoted as the value of "p", so it must be a valid JSON number. It is also the
// only thing that differs between two beat maps: Notes("1") ends in "p":1}].
std::string Notes(const std::string& id) {
    return R"([{"Index":1,"type":1,"time":0.5,"x":0.25,"p":)" + id + "}]";
}

class GunResourceManagerTest : public content_test::ContentTest {
protected:
    // The pack tool's own trees: the packaged one and the one nginx serves.
    void MakeServedTree() override {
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
        served_ = out_ / "server";
    }
    void SetUp() override {
        ContentTest::SetUp();
        if (HasFatalFailure()) return;
        auto settings = engine::BuildSettings::Load(out_ / "packaged/settings.json");
        settings->contentServerUrl = Base();
        engine::BuildSettings::SetCurrent(std::move(settings));
        FileUtility::SetStreamingAssetsRoot(out_ / "packaged");
        GunResmgrNative::ResetForTests();
        // The engine's decoder, watched: which bytes reached it tells where a song was read from.
        GunAudioDecoder::SetDecoder(
            [this](std::span<const uint8_t> mp3, const std::string& name, std::string& error) {
                decoded_.push_back({name, std::string(mp3.begin(), mp3.end())});
                return GunAudioDecoder::OpenMp3(mp3, name, error);
            });
    }
    void TearDown() override {
        GunAudioDecoder::SetDecoder(nullptr);
        ContentTest::TearDown();
    }

    GunResourceManager& Facade() { return *GunResourceManager::Instance(); }
    // Runs the two start phases in order, stepping frames until each callback has fired. A failed
    // ASSERT here returns from Boot only, and the calling test goes on.
    void Boot() {
        bool init = false, config = false;
        Facade().BeginInit([&] { init = true; });
        ASSERT_TRUE(StepUntilReal([&] { return init; }));
        Facade().LoadAllConfig([&] { config = true; });
        ASSERT_TRUE(StepUntilReal([&] { return config; }));
    }
    // The outcome of one LoadAudio call. The separate answered flag tells a failed load, which has
    // an empty clip, from a load that has not called back yet.
    struct Audio {
        bool answered = false;
        GunResourceManager::Clip clip;
        std::optional<std::string> error;
    };
    // Turns the asynchronous load into a blocking one by stepping frames until the callback fires.
    // The id may be a bare "5" or a path such as "Songs/5.mp3". On a timeout the test is marked
    // failed and the result comes back with answered still false.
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
    // Name and full bytes for each decoder call, oldest first, so back() is the latest decode. A
    // clip served from memory adds no entry.
    std::vector<std::pair<std::string, std::string>> decoded_;
};

TEST_F(GunResourceManagerTest, BootDeciphersEveryTableUnderBothSpellings) {
    Boot();
    EXPECT_EQ(Facade().LoadText("Tables/songTable"), kSongTable);
    EXPECT_EQ(Facade().LoadText("Tables/songTable.txt"), kSongTable);
    // The package holds two tables, songTable and gunTable. A count of 2 after both spellings were
    // asked for shows that the spellings share one entry.
    EXPECT_EQ(Facade().loadedTexts.size(), 2u);
    // An unknown table gives an empty result, which callers have to check before using the text.
    EXPECT_FALSE(Facade().LoadText("Tables/missing"));
}

TEST_F(GunResourceManagerTest, BeatMapIsDecipheredOnceThenServedFromMemory) {
    Boot();
    std::optional<std::string> text;
    Facade().LoadText(
        GunConsts::GetNotePath("1"), [&](const auto& t, const auto&) { text = t; }, nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return text.has_value(); }));
    EXPECT_EQ(*text, Notes("1"));
    // The task count is noted after the first load has finished, so any further request for the
    // same beat map would show as a difference.
    const int before = Facade().Resmgr->taskState.taskcount;
    std::optional<std::string> again;
    // No frame is stepped after this call, so the check below holds only if the callback runs
    // inside LoadText itself.
    Facade().LoadText(
        GunConsts::GetNotePath("1"), [&](const auto& t, const auto&) { again = t; }, nullptr);
    EXPECT_EQ(again, Notes("1"));  // at once, no new request
    EXPECT_EQ(Facade().Resmgr->taskState.taskcount, before);
}

TEST_F(GunResourceManagerTest, PackagedSongPlaysFromThePackageAndOthersDownloadOnce) {
    Boot();
    auto guide = LoadSong("1008");
    EXPECT_TRUE(guide.clip);
    EXPECT_TRUE(nginx_->Requests().empty());
    ASSERT_EQ(decoded_.size(), 1u);
    EXPECT_EQ(decoded_[0].second, Mp3("1008"));

    const std::string stored = "Songs/" + engine::Md5Hex(std::string_view("5")) + ".mp3";
    auto fifth = LoadSong("Songs/5.mp3");
    ASSERT_TRUE(fifth.clip) << fifth.error.value_or("");
    EXPECT_EQ(nginx_->RequestCount("/shooter/resources/" + stored, 1), 1);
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
    EXPECT_EQ(nginx_->RequestCount("/shooter/resources/" + stored), 1);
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
        nginx_->RequestCount("/shooter/resources/Songs/" + engine::Md5Hex(std::string_view("5")) + ".mp3", 1),
        1);
}

// Requests are keyed by their full URL, so the facade asks for the URL the song really travels by.
// The slow nginx brings the song in about four seconds.
TEST_F(GunResourceManagerTest, ProgressOfASongDownloadIsSeenByItsLogicalName) {
    Facade().remoteUrl = Slow(static_cast<long>(Mp3("5").size() / 4), 0).url() + "/shooter/{0}";
    Boot();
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
    EXPECT_EQ(*a.error, "not in the server's manifest: " + Base() + "/shooter/resources/Songs/" +
                            engine::Md5Hex(std::string_view("99")) + ".mp3");
    EXPECT_FALSE(Facade().IsLoaded("99"));
}

TEST_F(GunResourceManagerTest, UnreadableConfigFileIsCountedSoBootGoesOn) {
    // Damage one enciphered table in the package: it no longer deciphers.
    const auto tables = out_ / "packaged/config_100/Tables";
    // Tables are stored under the MD5 of their file name, extension included, with no extension on
    // the stored file.
    const auto broken = tables / engine::Md5Hex(std::string_view("gunTable.txt"));
    WriteFile(broken, "not sixteen");
    // Boot waits for the configuration callback, so a broken file that was not counted as done
    // would make this time out. The intact table must still load, and the broken one must read as
    // absent.
    Boot();
    EXPECT_TRUE(log_.Contains("config file does not decipher"));
    EXPECT_EQ(Facade().LoadText("Tables/songTable"), kSongTable);
    EXPECT_FALSE(Facade().LoadText("Tables/gunTable"));
}

TEST_F(GunResourceManagerTest, EmptyConfigurationGroupFinishesAtOnce) {
    // Leaves only the resources group in the package's version list, so there is no configuration
    // group to load. It is written before BeginInit so that initialization sees it.
    WriteFile(out_ / "packaged/allver_100.ver.txt", "Ver:1\nresources|h|0\n");
    bool init = false;
    Facade().BeginInit([&] { init = true; });
    ASSERT_TRUE(StepUntilReal([&] { return init; }));
    bool config = false;
    Facade().LoadAllConfig([&] { config = true; });
    // No frame is stepped after LoadAllConfig. With nothing to wait for, the callback must run
    // inside the call, or a caller waiting on a count of files would never go on.
    EXPECT_TRUE(config);
}

// The first run of the killed-download case, run in its own process. Skipped unless the parent
// asks.
class KilledRunChild : public testing_support::EngineTest {};

// The DISABLED_ prefix keeps this out of ordinary runs; the parent names it in a filter and turns
// disabled tests on. If someone enables all disabled tests by hand, the environment variables are
// absent and it skips.
TEST_F(KilledRunChild, DISABLED_DownloadsUntilKilled) {
    const char* root = std::getenv("SHOOTER_KILLED_RUN_ROOT");
    const char* url = std::getenv("SHOOTER_KILLED_RUN_SERVER");
    if (!root || !url) GTEST_SKIP();
    FileUtility::SetStreamingAssetsRoot(std::filesystem::path(root) / "out/packaged");
    // This must be the directory the parent uses as its persistent root, because the parent
    // watches the partial file there and later resumes from it.
    FileUtility::SetPersistentRoot(std::filesystem::path(root) / "data");
    auto settings = engine::BuildSettings::Load(std::filesystem::path(root) / "out/packaged/settings.json");
    settings->contentServerUrl = url;
    engine::BuildSettings::SetCurrent(std::move(settings));
    GunResourceManager& facade = *GunResourceManager::Instance();
    bool init = false;
    facade.BeginInit([&] { init = true; });
    // A failure here ends the child at once, which the parent reports.
    ASSERT_TRUE(StepUntilReal([&] { return init; }, 120));
    // The answer is ignored: the child exists only to leave part of a file on disk.
    facade.LoadAudio(
        "5", [](auto, const auto&) {}, nullptr);
    // The condition is never true, so this steps frames, and with them the download, until the
    // parent kills the process or 600 seconds pass.
    StepUntilReal([] { return false; }, 600);
    FAIL() << "not killed within 10 minutes";
}

// The first run downloads from the slow nginx (10 KB a second) and is killed midway; the next
// run asks the rest of the healthy one.
TEST_F(GunResourceManagerTest, DownloadKilledMidwayResumesOnTheNextRun) {
    const std::string stored = "Songs/" + engine::Md5Hex(std::string_view("5")) + ".mp3";
    const std::string path = "/shooter/resources/" + stored;
    const std::string body = Mp3("5");
    auto& slow = Slow(10000, 0);
    const auto temp = Cache() / "resources" / (stored + ".temp");
    const pid_t pid = testing_support::StartProgram(
        {std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=KilledRunChild.DISABLED_DownloadsUntilKilled", "--gtest_also_run_disabled_tests"},
        {.env = {"SHOOTER_KILLED_RUN_ROOT=" + data_.path().string(),
                 "SHOOTER_KILLED_RUN_SERVER=" + slow.url()}});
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
    ASSERT_TRUE(grown) << "no bytes in " << temp << " within 120 s; requests " << slow.Requests().size();
    const auto partial = std::filesystem::file_size(temp, ec);
    ASSERT_FALSE(ec) << ec.message() << " " << temp << " requests " << slow.Requests().size();
    ASSERT_GT(partial, 0u);
    ASSERT_LT(partial, body.size());

    Boot();
    auto a = LoadSong("5");
    ASSERT_TRUE(a.clip) << a.error.value_or("");
    // One request for the rest: a part answered from where the cut left off.
    const auto resumed = nginx_->Requests(path, 1);
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_EQ(resumed[0].status, 206);
    EXPECT_EQ(resumed[0].bytes, static_cast<long long>(body.size() - partial));
    EXPECT_EQ(decoded_.back().second, body);
}

}  // namespace

namespace {

using Fault = testing_support::HttpServer::Fault;

// Every regular file under `root` but those under `except`, with its size: what a run may not
// touch.
std::map<std::string, uintmax_t> FilesOutside(const std::filesystem::path& root,
                                              const std::filesystem::path& except) {
    // Keyed by full path, so two snapshots compare with == and reveal files that were added,
    // removed or resized.
    std::map<std::string, uintmax_t> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        // The paths are compared as written, so except must be spelled the way the iterator builds
        // it from root. Cancelling the pending recursion keeps the next step from entering that
        // directory.
        if (it->path() == except) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) out[it->path().string()] = it->file_size();
    }
    return out;
}

// An https server, trusted through the build settings' contentCaFile, that answers every request
// with a redirect to the same path on `to` (plain http).
struct HttpsRedirect {
    httplib::SSLServer server;
    std::thread thread;
    std::string base;
    HttpsRedirect(const std::filesystem::path& dir, const std::string& to)
        : server(MakeCertificate(dir).c_str(), (dir / "key.pem").c_str()) {
        server.Get(".*", [to](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(to + req.path);
        });
        base = "https://127.0.0.1:" + std::to_string(server.bind_to_any_port("127.0.0.1"));
        thread = testing_support::ListenOnThread(server);
        const auto& current = engine::BuildSettings::Current();
        auto copy = engine::BuildSettings::Load(current.origin());
        copy->contentServerUrl = current.contentServerUrl;
        copy->contentCaFile = (dir / "cert.pem").string();
        engine::BuildSettings::SetCurrent(std::move(copy));
    }
    ~HttpsRedirect() {
        server.stop();
        thread.join();
    }
    static std::filesystem::path MakeCertificate(const std::filesystem::path& dir) {
        testing_support::MakeLocalhostCertificate(dir / "cert.pem", dir / "key.pem");
        return dir / "cert.pem";
    }
};

// Adds what the fault tests share: starting a new run within the same process while keeping the
// files on disk, and checking that the cache holds no wrong content.
class ContentFaultTest : public GunResourceManagerTest {
protected:
    std::string Stored(const std::string& id) const {
        return "Songs/" + engine::Md5Hex(std::string_view(id)) + ".mp3";
    }
    std::filesystem::path CachedSong(const std::string& id) const {
        return Cache() / "resources" / Stored(id);
    }
    // A new run on the same data directory, talking to `base`.
    void NewRun(const std::string& base) {
        GunResmgrNative::ResetForTests();
        Facade().Resmgr = &GunResmgrNative::Instance();
        Facade().ClearAudioAsset();
        Facade().loadedTexts.clear();
        // The {0} stays in the string as a placeholder. Requests built from it go to paths such as
        // /shooter/resources/ followed by the stored name.
        Facade().remoteUrl = base + "/shooter/{0}";
        Boot();
    }
    // What the cache and the manifest hold of song `id` is either nothing or the true file.
    void ExpectNothingCorrupt(const std::string& id) {
        // Cache files may still be queued for writing in the background, so they are flushed
        // before the disk is read.
        FileUtility::FlushBackgroundWrites();
        const auto file = CachedSong(id);
        if (std::filesystem::exists(file)) {
            EXPECT_EQ(ReadFile(file), Mp3(id)) << "a corrupt file was installed";
        }
        const GunResInfo* e = Facade().Resmgr->GetResInfo("resources", Stored(id));
        // An entry marked as downloaded is a promise that the file is there and matches, so its
        // hash and the file's existence are checked together. Entries in other states promise
        // nothing here.
        if (e && e->state == ResState_UseDownloaded) {
            EXPECT_EQ(e->hash, engine::Sha1Base64(Mp3(id)));
            EXPECT_TRUE(std::filesystem::exists(file));
        }
        const std::string stored = ReadFile(Cache() / "resources.ver.txt");
        const auto line = stored.find(Stored(id) + "|");
        // A song with no line in the manifest is acceptable. Otherwise the text from its name to
        // the end of the line is taken, and if that ends in "|2" the file on disk must equal the
        // true song. Without a final newline, substr simply stops at the end of the text.
        if (line != std::string::npos &&
            stored.substr(line, stored.find('\n', line) - line).ends_with("|2")) {
            EXPECT_EQ(ReadFile(file), Mp3(id));
        }
    }
};

// Every way a server or a network was seen to misbehave, each followed by a healthy server: no
// crash, nothing written outside the data directory, nothing corrupt installed, a line in the log
// that says what went wrong, and the song plays once the server is healthy again. A row meets
// nginx serving a broken tree (OnDisk, Missing), nginx in its slow mode (Slow), another address
// (Server), or the fault server (With) where nginx will not make the fault; each of those names
// the fault in its comment.
TEST_F(ContentFaultTest, EveryFaultEndsCleanAndTheSongPlaysOnceTheServerIsHealthy) {
    QuickWatchdogs();
    const std::string base = Base(), faults = faults_.BaseUrl();
    const std::string path = "/shooter/resources/" + Stored("5");
    const std::string url = base + path, faultUrl = faults + path;
    const std::string body = Mp3("5");
    const std::string size = std::to_string(body.size());
    const std::string manifestUrl = "/shooter/resources.ver.txt";
    const auto served = out_ / "server/shooter/resources" / Stored("5");
    HttpsRedirect tls(data_.path(), base);
    std::string noise(5000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        std::string name;
        Fault fault = Fault::None;
        size_t bytes = 0;
        bool plays = false;                 // the song plays even while the fault lasts
        std::string log;                    // what the log must say
        std::string partial;                // in .temp before the run
        std::string serverBase;             // another content server address for the run
        std::optional<std::string> onDisk;  // what nginx's tree holds in the song's place
        bool missing = false;               // the song is not in nginx's tree
        long rate = 0, delayMs = 0;         // nginx's slow mode
        std::string song = "5";             // what the run asks for
        bool diskFull = false;
        std::string faultPath;  // where the fault is, when not the song
        explicit Case(std::string n) : name(std::move(n)) {}
        Case& With(Fault f, size_t n = 0) { return fault = f, bytes = n, *this; }
        Case& At(std::string p) { return faultPath = std::move(p), *this; }
        Case& Says(std::string line) { return log = std::move(line), *this; }
        Case& Plays() { return plays = true, *this; }
        Case& Partial(std::string bytes) { return partial = std::move(bytes), *this; }
        Case& Server(std::string b) { return serverBase = std::move(b), *this; }
        Case& OnDisk(std::string bytes) { return onDisk = std::move(bytes), *this; }
        Case& Missing() { return missing = true, *this; }
        Case& Slow(long bytesPerSecond, long ms) { return rate = bytesPerSecond, delayMs = ms, *this; }
        Case& Song(std::string s) { return song = std::move(s), *this; }
        Case& DiskFull() { return diskFull = true, *this; }
    };
    const std::vector<Case> cases = {
        Case{"wrong bytes"}
            .OnDisk(std::string(body.size(), 'w'))
            .Says("(Res) download failed, hash mismatch: the bytes hash to "),
        Case{"half file"}
            .OnDisk(body.substr(0, body.size() / 2))
            .Says("(Res) download failed, size mismatch: " + std::to_string(body.size() / 2) +
                  " bytes arrived, the server's manifest says " + size + ": " + url),
        // Fault server: the connection closed after 3000 bytes, no length announced.
        Case{"cut body without length"}
            .With(Fault::CutNoLength, 3000)
            .Says("(Res) download failed, size mismatch: 3000 bytes arrived"),
        Case{"portal page with 200"}
            .OnDisk("<html><body>Sign in to the hotel network</body></html>")
            .Says("(Res) download failed, size mismatch: "),
        Case{"garbage"}.OnDisk(noise).Says("(Res) download failed, size mismatch: 5000 bytes arrived"),
        // Fault server: the whole file with 200 in answer to a Range.
        Case{"200 for a Range"}.With(Fault::IgnoreRange).Plays().Partial(body.substr(0, 700)),
        // Fault server: 416 to a range inside the file.
        Case{"416"}
            .With(Fault::Always416)
            .Partial(body.substr(0, 700))
            .Says("(Res) download failed, HTTP/1.1 416 Range Not Satisfiable: " + faultUrl),
        // Fault server: a 500 and a 503 for a file that is there.
        Case{"500"}
            .With(Fault::ServerError)
            .Says("(Res) download failed, HTTP/1.1 500 Internal Server Error: " + faultUrl),
        Case{"503"}
            .With(Fault::Unavailable)
            .Says("(Res) download failed, HTTP/1.1 503 Service Unavailable: " + faultUrl),
        Case{"404"}.Missing().Says("(Res) download failed, HTTP/1.1 404 Not Found: " + url),
        // Fault server: no answer on the song alone, its manifest answered at once (nginx's delay
        // holds every answer alike).
        Case{"stall before the first byte"}
            .With(Fault::Stall)
            .Says("(Res) download failed, timed out: no answer within 1 s: " + faultUrl),
        // Fault server: 2000 bytes, then silence on an open connection.
        Case{"stall after the first bytes"}
            .With(Fault::StallMidBody, 2000)
            .Says("(Res) download failed, stalled: no byte for 0.5 s after "),
        // Fault server: a body that never ends, and a length of 64 GiB.
        Case{"endless body"}
            .With(Fault::Endless)
            .Says("(Res) download failed, body longer than the " + size +
                  " bytes the server's manifest says, cut off: " + faultUrl),
        Case{"huge Content-Length"}
            .With(Fault::HugeLength)
            .Says("(Res) download failed, body longer than the " + size +
                  " bytes the server's manifest says"),
        Case{"60 KB/s"}.Slow(60000, 0).Plays(),
        // Fault server: a byte every 10 ms on the song alone (nginx's rate would hold the manifest
        // under the floor too). It never trips the no-byte watchdog, yet a song at that pace
        // takes hours.
        Case{"trickle"}.With(Fault::Trickle, 1).Says("(Res) download failed, too slow: "),
        // Fault server: a manifest announcing 10 GB, and one that never ends.
        Case{"10 GB manifest"}
            .With(Fault::HugeBody, size_t(10) << 30)
            .At(manifestUrl)
            .Says("(Res) server manifest unavailable, body too large (10737418240 bytes announced, over the "
                  "4194304 allowed): " +
                  faults + manifestUrl),
        Case{"endless manifest"}
            .With(Fault::Endless)
            .At(manifestUrl)
            .Says("(Res) server manifest unavailable, body too large (more bytes sent, over the 4194304 "
                  "allowed): " +
                  faults + manifestUrl),
        // An https content server that sends the game on to plain http is not followed.
        Case{"https to http redirect"}.Server(tls.base).Says(
            "(Res) server manifest unavailable, refused scheme or redirect ("),
        Case{"200 ms per request"}.Slow(0, 200).Plays(),
        // Fault server: a redirect to a file:// URL on this machine.
        Case{"redirect to file://"}
            .With(Fault::RedirectToFile)
            .Says("(Res) download failed, refused scheme or redirect ("),
        Case{"disk full"}.DiskFull().Says("(Res) download failed, disk full writing " +
                                          CachedSong("5").string() + ".temp: " + url),
        Case{"connection refused"}
            .Server("http://127.0.0.1:1")
            .Says("(Res) server manifest unavailable, connection refused ("),
        Case{"unknown host"}
            .Server("http://shooter-content.invalid")
            .Says("(Res) server manifest unavailable, host unreachable ("),
        Case{"TLS failure"}
            .Server("https" + base.substr(4))
            .Says("(Res) server manifest unavailable, TLS failure ("),
        Case{"name with ../"}
            .Song("../../escape")
            .Says("(ver)unsafe file name refused: resources/Songs/../../"),
        Case{"absolute name"}.Song("/tmp/escape.mp3").Says("(ver)unsafe file name refused: resources//tmp/"),
    };
    // The server's manifest names files outside the group as well; they are never fetched.
    const auto manifestFile = out_ / "server/shooter/resources.ver.txt";
    WriteFile(manifestFile, ReadFile(manifestFile) + "../../escape.mp3|" + engine::Sha1Base64(body) + "|" +
                                size + "\n/tmp/escape.mp3|" + engine::Sha1Base64(body) + "|" + size + "\n");
    const auto untouchable = FilesOutside(data_.path(), persistent_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Cache());
        if (!c.partial.empty()) WriteFile(CachedSong("5").string() + ".temp", c.partial);
        if (c.diskFull) {
            std::filesystem::create_directories(CachedSong("5").parent_path());
            std::filesystem::create_symlink("/dev/full", CachedSong("5").string() + ".temp");
        }
        if (c.onDisk) WriteFile(served, *c.onDisk);
        if (c.missing) std::filesystem::remove(served);
        std::string runBase = base;
        if (c.fault != Fault::None) {
            faults_.SetFault(c.faultPath.empty() ? path : c.faultPath, c.fault, c.bytes);
            runBase = faults;
        }
        if (c.rate || c.delayMs) runBase = Slow(c.rate, c.delayMs).url();
        if (!c.serverBase.empty()) runBase = c.serverBase;
        log_.Clear();
        NewRun(runBase);
        auto a = LoadSong(c.song);
        EXPECT_EQ(static_cast<bool>(a.clip), c.plays) << a.error.value_or("");
        if (a.clip) {
            EXPECT_EQ(decoded_.back().second, body);
        }
        if (!c.log.empty()) {
            EXPECT_TRUE(log_.Contains(c.log)) << "no line with: " << c.log;
        }
        // The tree healthy again before anything is compared.
        if (c.onDisk || c.missing) WriteFile(served, body);
        ExpectNothingCorrupt("5");
        EXPECT_EQ(FilesOutside(data_.path(), persistent_), untouchable);

        faults_.ClearFaults();
        faults_.ReleaseStalls();
        if (c.diskFull) std::filesystem::remove(CachedSong("5").string() + ".temp");
        // The same run goes on against the same server once it is healthy; a slow or other
        // server gives way to nginx in a new run.
        if (runBase != base && runBase != faults) NewRun(base);
        auto healthy = LoadSong("5");
        ASSERT_TRUE(healthy.clip) << healthy.error.value_or("");
        EXPECT_EQ(ReadFile(CachedSong("5")), body);
        ExpectNothingCorrupt("5");
    }
}

// A cached song cut, corrupted, edited at its size or deleted by hand, and a cached beat map
// corrupted, are fetched again within the same run; a file that still fails after that is given up.
TEST_F(ContentFaultTest, DamagedCacheIsRepairedInOneRun) {
    Boot();
    ASSERT_TRUE(LoadSong("5").clip);
    const std::string notes = "Notes/" + engine::Md5Hex(std::string_view("5.json"));
    std::optional<std::string> text;
    Facade().LoadText(
        GunConsts::GetNotePath("5"), [&](const auto& t, const auto&) { text = t; }, nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return text.has_value(); }));
    const auto notesFile = Cache() / "resources" / notes;
    ASSERT_TRUE(std::filesystem::exists(notesFile));
    const std::string mp3 = ReadFile(CachedSong("5"));
    struct Case {
        std::string name;
        std::function<void()> damage;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"song cut by hand", [&] { WriteFile(CachedSong("5"), mp3.substr(0, mp3.size() / 3)); },
         "(Res) cached file missing or cut, fetching it again: resources/" + Stored("5")},
        {"song deleted by hand", [&] { std::filesystem::remove(CachedSong("5")); },
         "(Res) cached file missing or cut, fetching it again: resources/" + Stored("5")},
        {"song overwritten with junk", [&] { WriteFile(CachedSong("5"), std::string(mp3.size(), 'j')); },
         "(Res) cached file unusable ("},
        // Still the right size and still an MP3 that decodes: only its digest tells.
        {"song edited in place at its size",
         [&] {
             std::string edited = mp3;
             edited[edited.size() / 2] = static_cast<char>(edited[edited.size() / 2] ^ 0x01);
             WriteFile(CachedSong("5"), edited);
         },
         "(Res) cached file unusable (cached copy differs from its recorded digest), fetching it again: "
         "resources/" +
             Stored("5")},
    };
    const std::string song = "/shooter/resources/" + Stored("5");
    int fetched = nginx_->RequestCount(song, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        log_.Clear();
        NewRun(Base());
        auto a = LoadSong("5");
        ASSERT_TRUE(a.clip) << a.error.value_or("");
        EXPECT_TRUE(log_.Contains(c.log)) << c.log;
        ++fetched;
        EXPECT_EQ(nginx_->RequestCount(song, fetched), fetched) << "fetched again exactly once";
        EXPECT_EQ(ReadFile(CachedSong("5")), mp3);
        EXPECT_EQ(decoded_.back().second, mp3);
    }

    // A beat map overwritten in the cache, and one the server itself holds broken: the second is
    // fetched once more and then given up, with the reason.
    WriteFile(notesFile, std::string(ReadFile(notesFile).size(), 'x'));
    const std::string notesPath = "/shooter/resources/" + notes;
    const int notesFetched = nginx_->RequestCount(notesPath, 1);
    NewRun(Base());
    std::optional<std::optional<std::string>> again;
    Facade().LoadText(
        GunConsts::GetNotePath("5"), [&](const auto& t, const auto&) { again = t; }, nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return again.has_value(); }));
    EXPECT_EQ(again->value_or(""), Notes("5"));
    // Caught by its digest before it is deciphered.
    EXPECT_TRUE(
        log_.Contains("(Res) cached file unusable (cached copy differs from its recorded digest), "
                      "fetching it again: resources/" +
                      notes));

    std::optional<std::string> error;
    bool answered = false;
    auto validate = [](const std::string&) -> std::optional<std::string> { return "not a beat map"; };
    NewRun(Base());
    const int before = nginx_->RequestCount(notesPath, notesFetched + 1);
    EXPECT_EQ(before, notesFetched + 1) << "the overwritten copy was fetched again";
    Facade().LoadText(
        GunConsts::GetNotePath("5"), [&](const auto&, const auto& e) { answered = true, error = e; }, nullptr,
        validate);
    ASSERT_TRUE(StepUntilReal([&] { return answered; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "Notes/5.json is unusable: not a beat map");
    EXPECT_EQ(nginx_->RequestCount(notesPath, before + 1), before + 1) << "fetched again exactly once";
}

// With the server gone quiet a cached song still plays: once the look for a newer copy has given
// up, and at once after that in the same run. Fault server: the manifest's connection taken and
// never answered for the whole run (nginx's delay always ends).
TEST_F(ContentFaultTest, CachedSongPlaysWhileTheServerIsDown) {
    QuickWatchdogs();
    Boot();
    ASSERT_TRUE(LoadSong("5").clip);
    faults_.SetFault("/shooter/resources.ver.txt", Fault::Stall);
    NewRun(faults_.BaseUrl());
    ASSERT_TRUE(LoadSong("5").clip);
    EXPECT_EQ(decoded_.back().second, Mp3("5"));
    const int asked = faults_.RequestCount("/shooter/resources.ver.txt");
    Facade().ClearAudioAsset();
    Audio again;
    Facade().LoadAudio(
        "5",
        [&](GunResourceManager::Clip c, const auto& e) {
            again = {true, c, e};
        },
        nullptr);
    ASSERT_TRUE(StepUntilReal([&] { return again.answered; }));
    EXPECT_TRUE(again.clip);
    EXPECT_EQ(faults_.RequestCount("/shooter/resources.ver.txt"), asked)
        << "waited on the quiet server again";
    faults_.ReleaseStalls();
}

// A song changed on the server replaces the cached copy when it is next needed; until the new
// copy is verified, the old one is what plays.
TEST_F(ContentFaultTest, FileChangedOnTheServerReplacesTheCachedCopyWhenNextNeeded) {
    Boot();
    ASSERT_TRUE(LoadSong("5").clip);
    const std::string oldMp3 = Mp3("5"), newMp3 = Mp3("2");
    // The server's manifest now names another song under the name.
    const auto serverFile = out_ / "server/shooter/resources" / Stored("5");
    const auto manifestFile = out_ / "server/shooter/resources.ver.txt";
    std::string manifest = ReadFile(manifestFile);
    const std::string oldLine =
        Stored("5") + "|" + engine::Sha1Base64(oldMp3) + "|" + std::to_string(oldMp3.size());
    ASSERT_NE(manifest.find(oldLine), std::string::npos);
    manifest.replace(manifest.find(oldLine), oldLine.size(),
                     Stored("5") + "|" + engine::Sha1Base64(newMp3) + "|" + std::to_string(newMp3.size()));
    WriteFile(manifestFile, manifest);

    // The update arrives broken (the server's copy is not what its manifest says): the cached
    // copy plays, untouched.
    WriteFile(serverFile, std::string(newMp3.size(), 'w'));
    NewRun(Base());
    ASSERT_TRUE(LoadSong("5").clip);
    EXPECT_EQ(decoded_.back().second, oldMp3);
    EXPECT_EQ(ReadFile(CachedSong("5")), oldMp3);
    EXPECT_TRUE(log_.Contains("(Res) keeping the cached copy of resources/" + Stored("5")));

    WriteFile(serverFile, newMp3);
    NewRun(Base());
    ASSERT_TRUE(LoadSong("5").clip);
    EXPECT_EQ(decoded_.back().second, newMp3);
    EXPECT_EQ(ReadFile(CachedSong("5")), newMp3);
    FileUtility::FlushBackgroundWrites();
    EXPECT_NE(ReadFile(Cache() / "resources.ver.txt").find(Stored("5") + "|" + engine::Sha1Base64(newMp3)),
              std::string::npos);
}

}  // namespace
