// The game as it ships: the packed content of this build tree read through file://, its server tree
// behind the content server `./dev run` starts (a child process on 127.0.0.1), the start-up wiring
// the app installs (MP3 decoder, songs through the resource facade, reward pop-ups and tutorial
// hints), analytics captured, and the first scene with its start-up objects. The build settings are
// the packed ones with the content server pointed at the local server and the remote revenue file
// switched off (nothing leaves this machine). Main thread only.
#pragma once
#include <filesystem>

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
#include "tests/support/ContentServer.h"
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
        server_.reset();
        GunStartupWiring::Uninstall();
        GunResmgrNative::ResetForTests();
        analytics_.reset();
        engine::BuildSettings::SetCurrent(nullptr);
    }

    std::filesystem::path dataDir() const { return data_.path() / "data"; }

    void StartContentServer() {
        server_ = std::make_unique<testing_support::ContentServer>(ServerTree());
        ASSERT_FALSE(server_->url().empty()) << "the content server did not come up";
        serverUrl_ = server_->url();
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
    static bool HoldUntil(Pred pred, float realSeconds = 60) {
        return testing_support::FramesUntilReal(
            pred, [](float dt) { engine::Engine::Instance().Step(dt); }, realSeconds, 0);
    }
    static bool StartUpReady() {
        return GunLoadLayer::s_instance && GunLoadLayer::s_instance->IsStartUpReady();
    }

    std::unique_ptr<testing_support::ContentServer> server_;
    std::string serverUrl_;
    std::unique_ptr<testing_support::AnalyticsCapture> analytics_;
};

}  // namespace packed_test
