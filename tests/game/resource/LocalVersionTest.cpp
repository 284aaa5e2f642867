// Building the local manifest from the packaged tree and the cache, the remote stage against nginx
// on the repo's configuration, and what a crash during a save leaves behind.
#include "game/resource/LocalVersion.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/game/resource/ContentFixture.h"

namespace {

using content_test::ContentTest;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Runs the manifest code on real directories. A test first shapes the packaged tree or the cache,
// and most then call InitLocal, since what lies on disk at that moment decides the outcome. The
// remote cases go on to serve files and call InitRemote, then run frames until its callback has
// fired. Outcomes are read from the entries held by Core(), the manifests written back to the
// cache and the log lines. The crash test bypasses Core() and drives VerInfo's save and load
// directly from two processes.
class LocalVersionTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The baseline for the tests below is list version 2 with two groups of two files. Content
        // lengths become the manifest sizes, so "AAAA" is listed as 4 and "NN" as 2.
        WriteTree(packaged_, 2,
                  {{"config_100", {{"Tables/t1", "one"}, {"Tables/t2", "two"}}},
                   {"resources", {{"Songs/a.mp3", "AAAA"}, {"Notes/a", "NN"}}}});
    }
};

TEST_F(LocalVersionTest, FirstLaunchUsesThePackageAndWritesTheCache) {
    InitLocal();
    VerInfo* res = Core().GetVerInfo("resources");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->listverid, 2);
    ASSERT_EQ(res->listfiles.size(), 2u);
    for (const auto& f : res->listfiles) EXPECT_EQ(f->state, ResState_UseLocal) << f->name;
    // Six characters take in the newline, so a version such as 20 would not pass as 2.
    EXPECT_EQ(ReadFile(Cache() / "vercache.ver.txt").substr(0, 6), "Ver:2\n");
    // A row is name, hash, size and state code. Here 3 is the length of "two" and the final 1 is
    // the code for a packaged file with no update pending.
    EXPECT_NE(
        ReadFile(Cache() / "config_100.ver.txt").find("Tables/t2|" + engine::Sha1Base64("two") + "|3|1\n"),
        std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Cache() / "resources.ver.txt"));
    EXPECT_TRUE(log_.Contains("(ver)InitEmbedVer LoadFinish."));
    EXPECT_TRUE(log_.Contains("(ver)SaveLocalVer 生成全部信息"));
    EXPECT_FALSE(log_.Contains("不匹配"));
}

TEST_F(LocalVersionTest, StoredGroupKeepsDownloadsGainsNewFilesAndIsSavedAgain) {
    WriteFile(Cache() / "vercache.ver.txt", "Ver:1\nresources|x|2\n");
    // The cached group is one version behind the package. It shares Songs/a.mp3 with it, has
    // old.mp3 that the package lacks, and lacks Notes/a.
    WriteFile(Cache() / "resources.ver.txt", "Ver:1|FileCount:2\nSongs/a.mp3|h|4|18\nSongs/old.mp3|h2|9|2\n");
    InitLocal();
    VerInfo* res = Core().GetVerInfo("resources");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->listverid, 2);
    // The merge is a union: a.mp3 from both sides, old.mp3 from the cache and Notes/a from the
    // package make 3.
    EXPECT_EQ(res->groupfilecount, 3);
    GunResInfo* a = res->listfiles.Find("Songs/a.mp3");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->state, ResState_UseDownloaded);  // code 18 = downloaded + update pending
    EXPECT_TRUE(a->needupdate);
    GunResInfo* old = res->listfiles.Find("Songs/old.mp3");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->state, ResState_UseDownloaded);
    EXPECT_FALSE(old->needupdate);
    ASSERT_NE(res->listfiles.Find("Notes/a"), nullptr);
    const std::string saved = ReadFile(Cache() / "resources.ver.txt");
    // The header must carry the package's version and the recounted total, not the stored 1 and 2.
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "Ver:2|FileCount:3");
    EXPECT_NE(saved.find("Notes/a|"), std::string::npos);
    EXPECT_TRUE(log_.Contains("(ver)覆盖Group: resources local ver 1 2"));
}

TEST_F(LocalVersionTest, UnreadableStoredGroupKeepsThePackagedOne) {
    WriteFile(Cache() / "vercache.ver.txt", "Ver:2\nresources|x|2\n");
    WriteFile(Cache() / "resources.ver.txt", "Ver:2|FileCount:1\nSongs/a.mp3|h|4\n");  // no state code
    InitLocal();
    EXPECT_TRUE(log_.Contains("Group读取失败:resources"));
    EXPECT_EQ(Core().GetResInfo("resources", "Songs/a.mp3")->state, ResState_UseLocal);
}

TEST_F(LocalVersionTest, PackagedListWithoutTheRequestedGroupsCompletesAtOnce) {
    // The group manifests from SetUp are still in the packaged tree, so absence from this list is
    // enough to keep a group out.
    WriteFile(packaged_ / "allver_100.ver.txt", "Ver:1\nother|h|1\n");
    InitLocal();
    EXPECT_FALSE(Core().CheckGroupExist("resources"));
}

TEST_F(LocalVersionTest, TraversalNamesAreNeverListedNorWritten) {
    // Two ways in are covered: forward slashes through the packaged manifest here, backslashes
    // through the cached one below.
    WriteFile(packaged_ / "resources.ver.txt", "Ver:2|FileCount:2\n../../escape|h|1\nSongs/a.mp3|h|4\n");
    WriteFile(Cache() / "vercache.ver.txt", "Ver:2\nconfig_100|x|1\n");
    WriteFile(Cache() / "config_100.ver.txt",
              "Ver:2|FileCount:2\nTables/t1|h|3|1\n..\\..\\..\\escape2|h|3|2\n");
    InitLocal();
    EXPECT_TRUE(log_.Contains("(ver)unsafe file name refused: resources/../../escape"));
    EXPECT_TRUE(log_.Contains("(ver)unsafe file name refused: config_100/..\\..\\..\\escape2"));
    // Only the offending row is dropped. The header still claims 2 files, yet the valid a.mp3
    // stays listed.
    EXPECT_EQ(Core().GetVerInfo("resources")->listfiles.size(), 1u);
    // The outer optional tells whether the callback ran, the inner one holds the error and is
    // empty on success.
    std::optional<std::optional<std::string>> result;
    Core().Download(
        "resources", "../../../escape3", [&](GunResInfo*, const auto& e) { result = e; }, nullptr);
    // No frames are run before this check, so the refusal has to arrive before Download returns.
    ASSERT_TRUE(result && result->has_value());
    EXPECT_TRUE(nginx_->Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(data_ / "escape3"));
    EXPECT_EQ(ReadFile(Cache() / "resources.ver.txt").find("escape"), std::string::npos);
}

TEST_F(LocalVersionTest, RemoteStageMarksUpdatesAndAddsServerOnlyFiles) {
    InitLocal();
    // The server's copy of a.mp3 has the same hash but another size; b.mp3 is new.
    const std::string manifest = "Ver:3|FileCount:3\nSongs/a.mp3|" + engine::Sha1Base64("AAAA") +
                                 "|5\nNotes/a|" + engine::Sha1Base64("NN") + "|2\nSongs/b.mp3|hb|7\n";
    // The list carries the real hash of the manifest served next to it. It leaves out config_100,
    // which is requested below; that must be logged without failing the whole stage.
    ServeFile("/shooter/allver_100.ver.txt", "Ver:3\nresources|" + engine::Sha1Base64(manifest) + "|3\n");
    ServeFile("/shooter/resources.ver.txt", manifest);
    std::optional<std::optional<std::string>> result;
    Core().InitRemote([&](const auto& e) { result = e; }, {"config_100", "resources"});
    // The callback writes to a local by reference and arrives while frames run, so the result may
    // be read only after this wait succeeds.
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    GunResInfo* a = Core().GetResInfo("resources", "Songs/a.mp3");
    EXPECT_TRUE(a->needupdate);
    // Notes/a matches in both hash and size, whereas a.mp3 differs in size alone (4 against 5) and
    // is still marked.
    EXPECT_FALSE(Core().GetResInfo("resources", "Notes/a")->needupdate);
    GunResInfo* b = Core().GetResInfo("resources", "Songs/b.mp3");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, ResState_UseRemote);
    EXPECT_TRUE(b->needupdate);
    EXPECT_EQ(Core().GetVerInfo("resources")->listverid, 3);
    EXPECT_TRUE(log_.Contains("[Version] update:Songs/a.mp3"));
    EXPECT_TRUE(log_.Contains("[Version] add:Songs/b.mp3"));
    EXPECT_TRUE(log_.Contains("[GunResourceManager]Remote Addcount:1, Updatecount:1"));
    EXPECT_TRUE(log_.Contains("(ver)指定的group:config_100 在资源服务器上不存在"));
    // The save may still be queued in the background; reading without the flush could find the
    // older manifest.
    FileUtility::FlushBackgroundWrites();
    // Code 19 is the remote state 3 plus 16 for the pending update, just as 18 is downloaded (2)
    // plus 16.
    EXPECT_NE(ReadFile(Cache() / "resources.ver.txt").find("Songs/b.mp3|hb|7|19\n"), std::string::npos);
    // The two are a.mp3, which changed, and b.mp3, which is new.
    EXPECT_EQ(Core().GetNeedDownloadRes({"resources"}).size(), 2u);
}

TEST_F(LocalVersionTest, RemoteListOfTheSameVersionAsksForNoGroupManifest) {
    InitLocal();
    // The hashes differ from the local ones on purpose: an equal list version of 2 must settle the
    // matter without fetching a group manifest.
    ServeFile("/shooter/allver_100.ver.txt", "Ver:2\nresources|h|2\nconfig_100|h|2\n");
    std::optional<std::optional<std::string>> result;
    Core().InitRemote([&](const auto& e) { result = e; }, {"config_100", "resources"});
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(nginx_->RequestCount("/shooter/allver_100.ver.txt", 1), 1);
    EXPECT_EQ(nginx_->Requests().size(), 1u);
    EXPECT_TRUE(log_.Contains("(ver)group未改变:resources"));
}

TEST_F(LocalVersionTest, PackagedMismatchesAreLoggedAndTheFilesStillListed) {
    // The list claims another hash, version and count than the resources manifest has.
    const std::string list = ReadFile(packaged_ / "allver_100.ver.txt");
    // The offset 11 skips "config_100|", and 28 is the Base64 length of a 20-byte SHA-1.
    // config_100 thus keeps its true hash and serves as the control for the hash check below.
    WriteFile(
        packaged_ / "allver_100.ver.txt",
        "Ver:5\nconfig_100|" + list.substr(list.find("config_100|") + 11, 28) + "|2\nresources|bogus=|9\n");
    InitLocal();
    EXPECT_TRUE(log_.Contains("(Ver)hash 不匹配:resources"));
    EXPECT_TRUE(log_.Contains("版本不匹配:resources"));
    EXPECT_TRUE(log_.Contains("文件数量不匹配:resources"));
    EXPECT_FALSE(log_.Contains("(Ver)hash 不匹配:config_100"));
    EXPECT_EQ(Core().GetVerInfo("resources")->listfiles.size(), 2u);
}

TEST_F(LocalVersionTest, StoredListVersionAgainstThePackageIsLogged) {
    struct Case {
        int stored;
        const char* line;  // "" = neither line
    } cases[] = {{1, "(ver)储存版本旧了,使用嵌入"}, {3, "(ver)储存版本新，覆盖嵌入"}, {2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The cases share one fixture, so the instance and the log are cleared; a line left by the
        // previous case would otherwise satisfy or spoil the next.
        GunResmgrNative::ResetForTests();
        log_.Clear();
        WriteFile(Cache() / "vercache.ver.txt", "Ver:" + std::to_string(c.stored) + "\n");
        InitLocal();
        // Comparing two booleans also checks absence: with stored version 2 both sides must be
        // false, and with 1 or 3 the other line must not appear.
        EXPECT_EQ(log_.Contains("(ver)储存版本旧了,使用嵌入"),
                  std::string(c.line) == "(ver)储存版本旧了,使用嵌入");
        EXPECT_EQ(log_.Contains("(ver)储存版本新，覆盖嵌入"),
                  std::string(c.line) == "(ver)储存版本新，覆盖嵌入");
    }
}

TEST_F(LocalVersionTest, UnusableCacheDirectoryIsLoggedAndInitialisationStillCompletes) {
    // With a plain file at this path, nothing beneath it can be read or created, so the group has
    // to come from the package alone.
    WriteFile(Cache(), "a file where the cache directory belongs");
    InitLocal();
    EXPECT_TRUE(log_.Contains("ReadLocalVer---------------------Error"));
    EXPECT_EQ(Core().GetVerInfo("resources")->listfiles.size(), 2u);
}

TEST_F(LocalVersionTest, RemoteStageFailuresReachTheCallerAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> serve;
        std::string error;
    };
    // Order matters: the 404 case relies on no list having been served yet, and both cases run
    // against the same initialised instance.
    const std::vector<Case> cases = {
        {"no list on the server", [] {}, "HTTP/1.1 404 Not Found"},
        {"empty list", [&] { ServeFile("/shooter/allver_100.ver.txt", ""); }, "fecth url failure"},
    };
    InitLocal();
    const std::string before = ReadFile(Cache() / "resources.ver.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();
        std::optional<std::optional<std::string>> result;
        Core().InitRemote([&](const auto& e) { result = e; }, {"config_100", "resources"});
        ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
        // A success would turn into an empty string here and so fail against either expected
        // error.
        EXPECT_EQ(result->value_or(""), c.error);
        EXPECT_EQ(Core().GetVerInfo("resources")->listverid, 2);
        EXPECT_EQ(ReadFile(Cache() / "resources.ver.txt"), before);
    }
}

TEST_F(LocalVersionTest, RemoteGroupOlderThanTheLocalOneIsKept) {
    InitLocal();
    // List version 1 is below the local 2, so neither the differing hash nor the count of 5 may be
    // adopted.
    ServeFile("/shooter/allver_100.ver.txt", "Ver:1\nresources|other=|5\n");
    std::optional<std::optional<std::string>> result;
    Core().InitRemote([&](const auto& e) { result = e; }, {"resources"});
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_TRUE(log_.Contains("(GunResmgrNative) Local version > Remote version resources"));
    EXPECT_EQ(Core().GetVerInfo("resources")->listverid, 2);
    EXPECT_NE(Core().GetVerInfo("resources")->grouphash, "other=");
    EXPECT_EQ(nginx_->RequestCount("/shooter/allver_100.ver.txt", 1), 1);
    EXPECT_EQ(nginx_->RequestCount("/shooter/resources.ver.txt"), 0);
}

TEST_F(LocalVersionTest, KilledMidSaveLeavesAWholeManifest) {
    // A manifest large enough that a save takes a while, so the kill lands inside one.
    auto make = [](int ver, int files) {
        VerInfo v;
        v.group = "resources";
        v.listverid = ver;
        for (int i = 0; i < files; ++i)
            v.listfiles.Add(std::make_shared<GunResInfo>("resources", "Songs/" + std::to_string(i), "h", i));
        // The count is set to match the entries because the last check compares the two after
        // reading back.
        v.groupfilecount = files;
        return v;
    };
    const std::string file = (Cache() / "resources.ver.txt").string();
    // A complete file must exist before the first kill, as a child may die before finishing any
    // save.
    ASSERT_TRUE(make(1, 20000).SaveLocal(file));
    for (int round = 0; round < 6; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            VerInfo next = make(round + 2, 40000);
            // The child never leaves this loop, so it cannot return into the test runner; only the
            // signal ends it.
            for (;;) next.SaveLocal(file);
        }
        // The delay grows from 20 ms to 55 ms over the six rounds, so the kills land at different
        // points of the child's work.
        usleep(20000 + round * 7000);
        kill(pid, SIGKILL);
        // Reaping the child guarantees that the writer is gone before the file is read.
        waitpid(pid, nullptr, 0);
        VerInfo back;
        back.group = "resources";
        ASSERT_TRUE(back.ReadLocal(file)) << "round " << round;
        // 20000 is the initial save and 40000 a child's finished one; any other size would mean a
        // cut-off or mixed file.
        EXPECT_TRUE(back.listfiles.size() == 20000u || back.listfiles.size() == 40000u);
        EXPECT_EQ(static_cast<int>(back.listfiles.size()), back.groupfilecount);
    }
}

}  // namespace
