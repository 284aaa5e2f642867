// A content system on a private packaged tree, cache and local HTTP server: build settings
// (version 1.0.0, so the groups are config_100 and resources), file roots, a fresh core, and
// helpers that write packaged groups the way the pack tool lays them out.
#pragma once
#include <map>
#include <string>


#include "engine/crypto/Crypto.h"
#include "engine/platform/BuildSettings.h"
#include "game/resource/DownTaskRunner.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunResmgrNative.h"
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
        std::filesystem::create_directories(packaged_);
        FileUtility::SetStreamingAssetsRoot(packaged_);
        FileUtility::SetPersistentRoot(persistent_);
        engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
            R"({"appVersion":"1.0.0","packageId":"t","contentServerUrl":")" + server_.BaseUrl() +
                R"(","contentCipherKey":")" + kKey + R"("})",
            "test"));
        GunResmgrNative::ResetForTests();
        timing_ = DownTaskRunner::Defaults();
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
    std::string RemotePattern() const { return server_.BaseUrl() + "/shooter/{0}"; }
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
        served_[group][name] = bytes;
        server_.SetFile("/shooter/" + group + "/" + name, std::move(bytes));
        server_.SetFile("/shooter/" + group + ".ver.txt", Manifest(1, served_[group]));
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

    // Builds the local manifest for both groups and waits for it.
    void InitLocal() {
        bool done = false;
        Core().BeginInit(RemotePattern(), [&](const auto&) { done = true; }, {"config_100", "resources"}, 5);
        ASSERT_TRUE(FramesUntil([&] { return done; }));
    }

    testing_support::HttpServer server_;
    std::filesystem::path packaged_, persistent_;
    std::map<std::string, std::map<std::string, std::string>> served_;
    DownTaskRunner::Timing timing_;
};

}  // namespace content_test
