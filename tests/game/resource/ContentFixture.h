// A content system on a private packaged tree, cache and served tree: build settings (version
// 1.0.0, so the groups are config_100 and resources), file roots, a fresh core, and helpers that
// write packaged and served groups the way the pack tool lays them out. The served tree is
// served by nginx on the repo's configuration, as players meet it (`nginx_`, what the build
// settings name); `faults_` serves the same tree with the faults nginx will not make (a stall
// held on one file, a connection dropped midway, a wrong status), for the cases that need one.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/crypto/Crypto.h"
#include "engine/platform/BuildSettings.h"
#include "game/resource/DownTaskRunner.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunResmgrNative.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"
#include "tests/support/HttpServer.h"

namespace content_test {

inline constexpr const char* kKey = "qwertyui";

class ContentTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        packaged_ = data_ / "packaged";
        persistent_ = data_ / "data";
        served_ = data_ / "served";
        std::filesystem::create_directories(packaged_);
        std::filesystem::create_directories(served_ / "shooter");
        FileUtility::SetStreamingAssetsRoot(packaged_);
        FileUtility::SetPersistentRoot(persistent_);
        MakeServedTree();
        if (HasFatalFailure()) return;
        StartServers(served_);
        if (HasFatalFailure()) return;
        engine::BuildSettings::SetCurrent(
            engine::BuildSettings::FromJson(R"({"appVersion":"1.0.0","packageId":"t","contentServerUrl":")" +
                                                Base() + R"(","contentCipherKey":")" + kKey + R"("})",
                                            "test"));
        GunResmgrNative::ResetForTests();
        timing_ = DownTaskRunner::Defaults();
    }
    // Where a fixture lays out its own served tree before the servers start (and points served_
    // at it).
    virtual void MakeServedTree() {}
    // nginx and the fault server over `root` (the directory that holds shooter/).
    void StartServers(const std::filesystem::path& root) {
        served_ = root;
        nginx_ = std::make_unique<testing_support::ContentServer>(root);
        ASSERT_FALSE(nginx_->url().empty()) << "nginx did not come up:\n" << nginx_->Output();
        faults_.ServeDirectory(root);
    }
    // nginx in its slow mode over the same tree (each answer capped to `rate` bytes a second,
    // and started after `delayMs`), started on first use.
    testing_support::ContentServer& Slow(long rate, long delayMs) {
        auto& s = slow_[{rate, delayMs}];
        if (!s) {
            s = std::make_unique<testing_support::ContentServer>(
                served_, testing_support::ContentServer::Slow{rate, delayMs});
            EXPECT_FALSE(s->url().empty()) << "nginx did not come up:\n" << s->Output();
        }
        return *s;
    }
    void TearDown() override {
        GunResmgrNative::ResetForTests();
        DownTaskRunner::Defaults() = timing_;
        EngineTest::TearDown();
    }
    // Watchdogs of a second or less, so stall cases take little time; still wall time.
    static void QuickWatchdogs() {
        DownTaskRunner::Defaults() = {.firstByteSeconds = 1,
                                      .stallSeconds = 0.5,
                                      .retryDelaySeconds = 0.05,
                                      .attempts = 3,
                                      .floorBytesPerSecond = 1024,
                                      .floorSeconds = 1};
    }

    GunResmgrNative& Core() { return GunResmgrNative::Instance(); }
    // nginx's base URL, the part before /shooter/.
    const std::string& Base() const { return nginx_->url(); }
    std::string RemotePattern() const { return Base() + "/shooter/{0}"; }
    std::filesystem::path Cache() const { return persistent_ / "vercache"; }

    // One frame of the game: the engine (network stage) then the core's step.
    void Frame() {
        testing_support::StepFrames(1);
        Core().Update();
    }
    // Frames of the game until `pred` holds or `seconds` of wall time passed.
    template <class Pred>
    bool FramesUntil(Pred pred, float seconds = 60.f) {
        return testing_support::FramesUntilReal(
            pred,
            [this](float dt) {
                testing_support::StepFrames(1, dt);
                Core().Update();
            },
            seconds);
    }

    // A file the content server holds, listed in the server's manifest of its group the way the
    // pack tool lists it.
    void Serve(const std::string& group, const std::string& name, std::string bytes) {
        listed_[group][name] = bytes;
        ServeFile("/shooter/" + group + "/" + name, bytes);
        ServeFile("/shooter/" + group + ".ver.txt", Manifest(1, listed_[group]));
    }
    // A file of the served tree at `path` (what a URL asks after the base), listed nowhere.
    void ServeFile(const std::string& path, std::string_view bytes) {
        testing_support::WriteFile(served_ / path.substr(1), bytes);
    }

    static std::string Manifest(int ver, const std::map<std::string, std::string>& files) {
        std::string text = "Ver:" + std::to_string(ver) + "|FileCount:" + std::to_string(files.size()) + "\n";
        for (const auto& [name, bytes] : files)
            text += name + "|" + engine::Sha1Base64(bytes) + "|" + std::to_string(bytes.size()) + "\n";
        return text;
    }
    // A packaged (or served) tree: version list, group manifests and the files themselves.
    static void WriteTree(const std::filesystem::path& root, int ver,
                          const std::map<std::string, std::map<std::string, std::string>>& groups) {
        std::string list = "Ver:" + std::to_string(ver) + "\n";
        for (const auto& [group, files] : groups) {
            const std::string manifest = Manifest(ver, files);
            testing_support::WriteFile(root / (group + ".ver.txt"), manifest);
            for (const auto& [name, bytes] : files) testing_support::WriteFile(root / group / name, bytes);
            list += group + "|" + engine::Sha1Base64(manifest) + "|" + std::to_string(files.size()) + "\n";
        }
        testing_support::WriteFile(root / "allver_100.ver.txt", list);
    }

    // Builds the local manifest for both groups and waits for it; downloads go to the server at
    // `base` (nginx's by default).
    void InitLocal(const std::string& base = "") {
        bool done = false;
        Core().BeginInit((base.empty() ? Base() : base) + "/shooter/{0}", [&](const auto&) { done = true; },
                         {"config_100", "resources"}, 5);
        ASSERT_TRUE(FramesUntil([&] { return done; }));
    }

    testing_support::HttpServer faults_;
    std::unique_ptr<testing_support::ContentServer> nginx_;
    std::map<std::pair<long, long>, std::unique_ptr<testing_support::ContentServer>> slow_;
    std::filesystem::path packaged_, persistent_, served_;
    std::map<std::string, std::map<std::string, std::string>> listed_;
    DownTaskRunner::Timing timing_;
};

}  // namespace content_test
