// The world a play starts in: the first scene, content packed by shooter-pack from a short
// rendered song (song 1 packaged, song 5 only on a real local content server), the resource
// facade booted on it, and a music loader that decodes the real MP3 but hands the answer over
// only when the test says so, to put the loads in any order.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/crypto/Crypto.h"
#include "engine/core/Time.h"
#include "engine/platform/BuildSettings.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/resource/FileUtility.h"
#include "game/resource/GunAudioDecoder.h"
#include "game/resource/GunResmgrNative.h"
#include "game/resource/GunResourceManager.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Harness.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Pointer.h"

namespace playflow_test {

using namespace testing_support;

// Real decoding underneath; the answer waits in `held` while `hold` is set.
class GatedSongLoader : public GunSongLoader {
public:
    void LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) override {
        ++loads;
        inner.LoadAudio(
            file,
            [this, onload](std::shared_ptr<engine::AudioClip> clip, std::string error) {
                if (!hold) {
                    onload(clip, error);
                    return;
                }
                held.push_back([onload, clip, error] { onload(clip, error); });
            },
            std::move(onProgress));
    }
    bool IsLoaded(const std::string& file) override { return inner.IsLoaded(file); }
    void ClearAudioAsset() override { inner.ClearAudioAsset(); }
    void Release() {
        auto answers = std::move(held);
        held.clear();
        for (auto& a : answers) a();
    }

    GunPackagedSongLoader inner;
    std::vector<std::function<void()>> held;
    bool hold = true;
    int loads = 0;
};

// Song 1 ships in the package; 5 to 8 are on the server only, one per case of a test, since a
// beat map once downloaded is read from the device cache afterwards.
// Song 9's beat map is an empty list: the pack tool refuses that, so the test puts it on the
// server itself, the way a broken server would serve it.
inline const std::vector<std::string> kSongIds = {"1", "5", "6", "7", "8", "9"};
inline std::string SongTable() {
    std::string t =
        "id\tname\tsinger\tdifficluty\tunlockType\tunlockNum\tisLocal\ttag\tconfigNote\tspeed\thp\t"
        "mp3_start\tmp3_end\tdiamond\tbpm\n";
    for (const std::string& id : kSongIds)
        t += id + "\tSong " + id + "\tA\t1\t0\t0\t0\t0\t" + id + "\t6.0\t3\t0\t2\t3\t120\n";
    return t;
}

// Replaces song `id`'s beat map on the server tree under `out` with `text`, enciphered and listed
// in the server's manifest as the pack tool would have, had it let it through.
inline void ServeAsIs(const std::filesystem::path& out, const std::string& id, const std::string& text) {
    const auto settings = nlohmann::json::parse(ReadFile(out / "packaged/settings.json"));
    const std::string key = settings["contentCipherKey"];
    std::array<uint8_t, 16> k{};
    std::copy_n(key.begin(), std::min<size_t>(key.size(), 16), k.begin());
    const auto sealed = engine::Aes128CbcEncrypt({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, k, k);
    const std::string bytes(sealed.begin(), sealed.end());
    const std::string name = "Notes/" + engine::Md5Hex(id + ".json");
    WriteFile(out / "server/shooter/resources" / name, bytes);
    const auto manifestFile = out / "server/shooter/resources.ver.txt";
    std::istringstream lines(ReadFile(manifestFile));
    std::string manifest;
    for (std::string line; std::getline(lines, line);)
        manifest += (line.rfind(name + "|", 0) == 0 ? name + "|" + engine::Sha1Base64(bytes) + "|" + std::to_string(bytes.size())
                                                     : line) +
                    "\n";
    WriteFile(manifestFile, manifest);
}

class PlayFlowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(LoadMainScene());
        const RenderedSong song = RenderScoreCached(ShortScore(4));
        const auto assets = data_ / "assets", out = data_ / "out";
        WriteFile(assets / "settings.json", R"({"appVersion":"1.0.0","packageId":"t"})");
        std::filesystem::create_directories(assets / "content/tables");
        // The shipped tables (guns, charms ... the play reads them), with a song table of our own.
        for (const auto& table : std::filesystem::directory_iterator(SourceDir() / "assets/content/tables"))
            std::filesystem::copy_file(table.path(), assets / "content/tables" / table.path().filename());
        WriteFile(assets / "content/tables/songTable.txt", SongTable());
        const std::string mp3 = ReadFile(song.mp3), notes = ReadFile(song.notes);
        std::filesystem::create_directories(data_ / "res/Songs");
        for (const std::string& id : kSongIds) {
            WriteFile(assets / "content/songs" / (id + ".mp3"), mp3);
            WriteFile(assets / "content/notes" / (id + ".json"), notes);
            std::filesystem::copy_file(song.mp3, data_ / "res/Songs" / (id + ".mp3"));
        }
        ASSERT_EQ(
            testing_support::RunProgram({(BuildDir() / "bin/shooter-pack").string(), "--assets",
                                         assets.string(), "--out", out.string(), "--packaged-songs", "1"}),
            0);
        ServeAsIs(out, "9", "[]");
        auto settings = engine::BuildSettings::Load(out / "packaged/settings.json");
        settings->contentServerUrl = server_.BaseUrl();
        engine::BuildSettings::SetCurrent(std::move(settings));
        server_.ServeDirectory(out / "server");
        FileUtility::SetStreamingAssetsRoot(out / "packaged");
        FileUtility::SetPersistentRoot(data_ / "data");
        GunResmgrNative::ResetForTests();
        GunAudioDecoder::SetDecoder(
            [](std::span<const uint8_t> bytes, const std::string& name, std::string& error) {
                return GunAudioDecoder::OpenMp3(bytes, name, error);
            });
        engine::Resources::AddRoot(data_ / "res");
        auto loader = std::make_unique<GatedSongLoader>();
        loader_ = loader.get();
        GunAudioScript::SetSongLoader(std::move(loader));

        bool init = false, config = false;
        GunResourceManager::Instance()->BeginInit([&] { init = true; });
        ASSERT_TRUE(StepUntilReal([&] { return init; }));
        GunResourceManager::Instance()->LoadAllConfig([&] { config = true; });
        ASSERT_TRUE(StepUntilReal([&] { return config; }));
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        GunAudioDecoder::SetDecoder(nullptr);
        GunResmgrNative::ResetForTests();
        EngineTest::TearDown();
    }

    // The product-analytics front started, so reports reach a capture made before this call.
    static void StartAnalytics() {
        if (AnalyticDataHelper::initialised) return;
        engine::GameObject::Create("Analytics")->AddComponent<AnalyticDataHelper>();
        StepFrames(1);
    }

    // Beat maps already fetched are served from memory; dropping them makes the next load travel.
    static void ForgetBeatMaps() {
        auto& texts = GunResourceManager::Instance()->loadedTexts;
        std::erase_if(texts, [](const auto& entry) { return entry.first.starts_with("Notes/"); });
    }

    // The stored name of a song's beat map on the server.
    static std::string NotePath(const std::string& id) {
        return "/shooter/resources/" + GunResourceManager::StoredName("Notes/" + id + ".json");
    }

    HttpServer server_;
    GatedSongLoader* loader_ = nullptr;
};

}  // namespace playflow_test
