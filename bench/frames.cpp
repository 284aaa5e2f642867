// A whole run over the packed content as the game ships it (the resource facade, the real MP3
// decoder, the main screen's own preview of the last song played): the worst frame of the main
// screen from the end of the loading bar (its building and that preview), of a preview started by a song
// row's toggle, and of entering a song from its row until a second into the play. A frame is the main
// thread's time in Engine::Step. Printed beside the reference: how long decoding the same song
// takes when it runs on the main thread, which is what those frames cost before songs decoded on
// the worker. Goal: no frame over 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/messages/Messages.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/audio/GunAudioScript.h"
#include "game/audio/GunFacadeSongLoader.h"
#include "game/base/GunConsts.h"
#include "game/boot/GunLoadLayer.h"
#include "game/data/GunGameData.h"
#include "game/mainui/GunMainLayer.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunAudioDecoder.h"
#include "game/resource/GunResmgrNative.h"
#include "game/resource/GunResourceManager.h"
#include "game/song/UISongItem.h"
#include "game/song/UISongLayer.h"
#include "game/table/SongData.h"
#include "tests/support/Harness.h"

namespace {

using testing_support::BuildDir;
using Clock = std::chrono::steady_clock;

struct Phase {
    const char* name;
    double worstMs = 0;
    int frames = 0;
};

// One frame of 1/60 s; its main-thread time goes to `phase`.
void Frame(Phase* phase) {
    const auto t0 = Clock::now();
    engine::Engine::Instance().Step(1.f / 60);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (phase) {
        phase->worstMs = std::max(phase->worstMs, ms);
        ++phase->frames;
    }
    // The worker needs a core of its own now and then, as it gets one beside a real frame loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Frames until `done` (wall-clock deadline); false when it never came.
bool Until(Phase* phase, const std::function<bool()>& done, double seconds = 60) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        Frame(phase);
    }
    return true;
}
void For(Phase* phase, int frames) {
    for (int i = 0; i < frames; ++i) Frame(phase);
}

UISongItem* Row(int songId) {
    UISongLayer* list = GunMainLayer::s_instance ? GunMainLayer::s_instance->songLayer.get() : nullptr;
    if (!list) return nullptr;
    for (size_t i = 0; i < list->_data.size(); ++i) {
        const auto* s = std::get_if<const SongData*>(&list->_data[i]);
        if (!s || (*s)->id != songId) continue;
        list->scroller->JumpToDataIndex(static_cast<int>(i));
        Frame(nullptr);
        engine::GameObject* cell = list->scroller->GetCellViewAtDataIndex(static_cast<int>(i));
        for (int c = 0; cell && c < cell->transform()->childCount(); ++c)
            if (auto* item = cell->transform()->GetChild(c)->gameObject()->GetComponent<UISongItem>())
                return item;
    }
    return nullptr;
}

double DecodeOnTheMainThreadMs(int songId) {
    const std::string file = GunConsts::GetSongPath(std::to_string(songId));
    auto bytes = engine::Resources::ReadBytes(BuildDir() / "packaged" / GunConsts::RES_GROUP_RES /
                                              GunResourceManager::StoredAudioName(file));
    if (!bytes) return -1;
    const auto t0 = Clock::now();
    std::string error;
    auto clip = engine::AudioClip::DecodeMp3(*bytes, file, &error);
    return clip ? std::chrono::duration<double, std::milli>(Clock::now() - t0).count() : -1;
}

int Fail(const char* why) {
    std::fprintf(stderr, "bench_frames: %s\n", why);
    return 1;
}

}  // namespace

int main() {
    if (!std::filesystem::exists(BuildDir() / "packaged/settings.json"))
        return Fail("content not packed (./dev bench packs it)");
    testing_support::TempDir data;
    engine::Log::SetThreshold(engine::LogLevel::Error);
    engine::Log::SetConsole(false);
    engine::BuildSettings::SetCurrent(engine::BuildSettings::Load(BuildDir() / "packaged/settings.json"));
    engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(data.path() / "settings.sqlite"));
    engine::AudioSystem::Instance().SetDevice(std::make_unique<engine::NullAudioDevice>());
    engine::Resources::SetRoots({testing_support::AssetsDir() / "Resources", BuildDir() / "Resources"});
    FileUtility::SetStreamingAssetsRoot(BuildDir() / "packaged");
    FileUtility::SetPersistentRoot(data.path());
    GunAudioDecoder::SetDecoder(nullptr);
    GunAudioScript::SetSongLoader(std::make_unique<GunFacadeSongLoader>());
    // A returning player: no tutorial, the last song played was song 1, so the main screen opens
    // with its preview.
    GunGameData::IsGuide(0);
    GunGameData::GameSceneEnterCnt(5);
    GunGameData::LastSongPlayId(1);

    if (!engine::LoadScene("Scenes/Main")) return Fail("no first scene");
    if (!Until(nullptr,
               [] { return GunLoadLayer::s_instance && GunLoadLayer::s_instance->IsStartUpReady(); }))
        return Fail("start-up did not finish");
    int previews = 0;
    engine::Subscription loaded =
        engine::Messages::Subscribe("AudioLoadSuccess", [&](const engine::Message&) { ++previews; });
    Phase main{"main screen with its preview"}, preview{"preview from a song row"}, entry{"song entry"};
    // From the end of the loading bar: the frames that build the main screen count too.
    GunLoadLayer::s_instance->OnOpenLoadSucceed();
    if (!Until(&main, [] { return static_cast<bool>(GunMainLayer::s_instance); }))
        return Fail("no main screen");
    if (!Until(&main, [&] { return previews >= 1; })) return Fail("the main screen's preview never loaded");
    For(&main, 120);

    UISongItem* row = Row(2);
    if (!row) return Fail("no row for song 2");
    row->tryPlayToggle->SetIsOn(true);
    if (!Until(&preview, [&] { return previews >= 2; })) return Fail("the row's preview never loaded");
    For(&preview, 120);

    row = Row(2);
    if (!row || !row->playBtn->gameObject()->activeInHierarchy()) return Fail("song 2 cannot be played");
    row->playBtn->Press();
    if (!Until(&entry, [] { return GunGameUILayer::s_instance && GunGameScene::instance; }))
        return Fail("the play never opened");
    GunGameUILayer::s_instance->StartGame();
    For(&entry, 60);

    const double reference = DecodeOnTheMainThreadMs(2);
    std::printf(
        "worst frame (main thread), goal 50 ms; reference: decoding song 2 on the main thread %.1f ms\n",
        reference);
    for (const Phase* p : {&main, &preview, &entry})
        std::printf("  %-30s %7.2f ms over %4d frames  (%.2fx the reference)\n", p->name, p->worstMs,
                    p->frames, reference > 0 ? p->worstMs / reference : 0.0);
    loaded.Reset();
    engine::Engine::Instance().Shutdown();
    engine::SettingsStore::SetCurrent(nullptr);
    return 0;
}
