// The game as it ships: the packed content of this build tree read through file://, its server
// tree behind the content server `./dev run` starts (a child process on 127.0.0.1), the start-up
// wiring the app installs (MP3 decoder, songs through the resource facade, reward pop-ups and
// tutorial hints), analytics captured, and the first scene with its start-up objects. The build settings are the packed ones with the content server pointed at the local server and the
// remote revenue file switched off (nothing leaves this machine). Main thread only.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/platform/BuildSettings.h"
#include "game/audio/GunAudioScript.h"
#include "game/audio/GunFacadeSongLoader.h"
#include "game/boot/GunLoadLayer.h"
#include "game/boot/GunStartupWiring.h"
#include "game/mainui/GunMainLayer.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunAudioDecoder.h"
#include "game/resource/GunResmgrNative.h"
#include "tests/support/AnalyticsCapture.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"

namespace packed_test {

inline std::filesystem::path Packaged() {
    return testing_support::BuildDir() / "packaged";
}
inline std::filesystem::path ServerTree() {
    return testing_support::BuildDir() / "server";
}

class PackedGameTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(Packaged() / "settings.json")) << "content not packed";
        StartContentServer();
        UseSettings();
        FileUtility::SetStreamingAssetsRoot(Packaged());
        FileUtility::SetPersistentRoot(dataDir());
        GunResmgrNative::ResetForTests();
        // What the app plugs in before its first scene, through the same call.
        GunStartupWiring::Install();
        analytics_ = std::make_unique<testing_support::AnalyticsCapture>();
    }
    void TearDown() override {
        EngineTest::TearDown();
        if (serverPid_ > 0) {
            kill(serverPid_, SIGTERM);
            waitpid(serverPid_, nullptr, 0);
        }
        GunStartupWiring::Uninstall();
        GunResmgrNative::ResetForTests();
        analytics_.reset();
        engine::BuildSettings::SetCurrent(nullptr);
    }

    std::filesystem::path dataDir() const { return data_.path() / "data"; }

    void StartContentServer() {
        const auto portFile = data_.path() / "server.port";
        serverPid_ = fork();
        if (serverPid_ == 0) {
            const std::string bin = (testing_support::BuildDir() / "bin/shooter-content-server").string();
            const std::string root = ServerTree().string();
            execl(bin.c_str(), bin.c_str(), "--root", root.c_str(), "--port", "0", "--port-file",
                  portFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_TRUE(testing_support::StepUntilReal(
            [&] { return std::filesystem::exists(portFile) && !testing_support::ReadFile(portFile).empty(); },
            20));
        serverUrl_ = "http://127.0.0.1:" + testing_support::ReadFile(portFile);
        while (!serverUrl_.empty() && (serverUrl_.back() == '\n' || serverUrl_.back() == ' '))
            serverUrl_.pop_back();
    }

    void UseSettings() {
        auto doc = nlohmann::json::parse(testing_support::ReadFile(Packaged() / "settings.json"));
        doc["contentServerUrl"] = serverUrl_;
        if (doc.contains("revenue")) doc["revenue"]["configHost"] = "";
        engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(doc.dump(), "packed settings"));
    }

    // Loads the first scene: the start-up screen opens and its sequence begins.
    static bool Boot() { return engine::LoadScene("Scenes/Main"); }

    // Frames with no game time passing, paced by wall time: transfers and the start-up sequence
    // move on while every timer and bar stands still.
    template <class Pred>
    static bool HoldUntil(Pred pred, float realSeconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(realSeconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Engine::Instance().Step(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static bool StartUpReady() {
        return GunLoadLayer::s_instance && GunLoadLayer::s_instance->IsStartUpReady();
    }

    pid_t serverPid_ = -1;
    std::string serverUrl_;
    std::unique_ptr<testing_support::AnalyticsCapture> analytics_;
};

}  // namespace packed_test
