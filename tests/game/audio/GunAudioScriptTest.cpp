/*
 * Drives the audio script through real engine frames and checks what its players do, from song
 * previews and full songs to effects and volume settings. The fixture installs a loader that
 * counts requests and passes them to the packaged one, and points the resource roots at a
 * temporary folder with one good and one damaged song. Loading finishes asynchronously, so tests
 * wait for the load message or the callback before they check playback. One test swaps in a loader
 * that withholds its answers, and the last one reads the mixer's output instead of player state.
 */
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/messages/Messages.h"
#include "engine/store/SettingsStore.h"
#include "game/audio/GunAudioScript.h"
#include "tests/support/AudioFixtures.h"

using namespace testing_support;

namespace {

// Counts the loads that reach the real packaged loader underneath.
class CountingLoader : public GunSongLoader {
public:
    // The count goes up before the request is passed on, so failed loads count as well.
    void LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) override {
        ++loads;
        inner.LoadAudio(file, std::move(onload), std::move(onProgress));
    }
    bool IsLoaded(const std::string& file) override { return inner.IsLoaded(file); }
    void ClearAudioAsset() override { inner.ClearAudioAsset(); }
    GunPackagedSongLoader inner;
    int loads = 0;
};

// Holds every answer until the test hands it out, in whatever order the test wants.
class HeldLoader : public GunSongLoader {
public:
    // Nothing is answered here. The caller later invokes the stored callback with a clip and an
    // error text; the progress callback is dropped.
    void LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback) override {
        held.push_back({file, std::move(onload)});
    }
    // Reporting nothing as loaded keeps the script from treating a song as already available.
    bool IsLoaded(const std::string&) override { return false; }
    void ClearAudioAsset() override {}
    std::vector<std::pair<std::string, ClipCallback>> held;
};

class GunAudioScriptTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const RenderedSong song12 = RenderScoreCached(SongScore(12));
        std::filesystem::create_directories(songs_.path() / "Songs");
        std::filesystem::copy_file(song12.mp3, songs_ / "Songs/12.mp3");
        // The file exists and can be opened, so the failure it provokes comes from decoding,
        // unlike that of an id with no file.
        WriteFile(songs_ / "Songs/99.mp3", std::string(5000, 'x'));  // damaged: not MP3 at all
        engine::Resources::SetRoots({AssetsDir() / "Resources", BuildDir() / "Resources", songs_.path()});
        auto counting = std::make_unique<CountingLoader>();
        // The raw pointer is taken before ownership moves to the script, so the tests can still
        // read the count. It must not be used once a test installs another loader.
        loader_ = counting.get();
        GunAudioScript::SetSongLoader(std::move(counting));
        loaded_ = engine::Messages::Subscribe("AudioLoadSuccess",
                                              [this](const engine::Message&) { ++loadMessages_; });
    }
    // The engine is torn down while the loader is still installed; only then is it removed, so
    // that it does not carry over into later tests.
    void TearDown() override {
        EngineTest::TearDown();
        GunAudioScript::SetSongLoader(nullptr);
    }

    TempDir songs_;
    CountingLoader* loader_ = nullptr;
    // Held as a member so that the subscription lasts as long as the counter its handler
    // increments.
    engine::Subscription loaded_;
    int loadMessages_ = 0;
};

}  // namespace

// Nothing creates the script explicitly: the first getAudioScript call builds it and later calls
// return the same instance. It sits in the persistent scene, and it starts with one looping music
// player and one effect player that does not loop.
TEST_F(GunAudioScriptTest, CreatedOnFirstUseWithItsPlayersOnAPersistentObject) {
    GunAudioScript* a = GunAudioScript::getAudioScript();
    ASSERT_TRUE(a);
    EXPECT_EQ(GunAudioScript::getAudioScript(), a);
    EXPECT_EQ(a->gameObject()->name(), "Audio");
    EXPECT_EQ(a->gameObject()->scene(), &engine::Engine::Instance().PersistentScene());
    EXPECT_EQ(a->m_musicPlayer->gameObject()->name(), "musicPlayer");
    EXPECT_TRUE(a->m_musicPlayer->loop());
    ASSERT_EQ(a->m_soundPlayer.size(), 1u);
    EXPECT_EQ(a->m_soundPlayer[0]->gameObject()->name(), "soundPlayer");
    EXPECT_FALSE(a->m_soundPlayer[0]->loop());
}

// Previews seconds 30 to 45 of song 12, a section of 15 seconds. Counted from the script's start
// time, the loops begin at 0.5, 15.5 and 30.5, so a run of 32 seconds sees exactly three starts.
TEST_F(GunAudioScriptTest, PreviewLoopsTheSectionOnTheSampleClockWithFades) {
    GunAudioScript* a = GunAudioScript::getAudioScript();
    a->TryPlay(12, 30, 45, nullptr);
    ASSERT_TRUE(testing_support::StepUntilReal([&] { return loadMessages_ == 1; }));
    // All later times are measured from this value on the audio clock. Once loading is done, the
    // player is still stopped and its volume is 0 until the first loop begins.
    const double d0 = a->_playDspTime;
    EXPECT_FALSE(a->m_musicPlayer->isPlaying());
    EXPECT_EQ(a->m_musicPlayer->volume(), 0.f);

    std::vector<double> loopStarts;  // dsp time at which each loop began
    std::vector<std::pair<double, float>> volumes;
    bool was = false;
    int loops = 0;
    while (engine::AudioSystem::Instance().dspTime() < d0 + 32) {
        // The dsp time the script saw in this frame's Update; the audio clock moves at frame end.
        const double d = engine::AudioSystem::Instance().dspTime();
        StepFrames(1);
        if (a->_loopCnt != loops) {
            loops = a->_loopCnt;
            loopStarts.push_back(d);
            EXPECT_NEAR(a->m_musicPlayer->time(), 30.0, 0.05) << "each loop starts at the section start";
        }
        const bool playing = a->m_musicPlayer->isPlaying();
        // Catches the frame in which playback goes from running to stopped; the position must then
        // be back at 0 and not at the end of the section.
        if (was && !playing) {
            EXPECT_NEAR(a->m_musicPlayer->time(), 0, 1e-6);
        }
        was = playing;
        volumes.push_back({d - d0, a->m_musicPlayer->volume()});
    }
    ASSERT_EQ(loopStarts.size(), 3u);
    // The script can act only once per frame, so a loop may start up to one frame late; the small
    // extra absorbs rounding.
    const double frame = 1.0 / 60 + 1e-6;
    EXPECT_NEAR(loopStarts[0] - d0, 0.5, frame);
    EXPECT_NEAR(loopStarts[1] - d0, 15.5, frame);
    // Returns the first volume sampled at or after the given time. With no such sample it gives
    // -1, a value no real volume has.
    auto volumeAt = [&](double t) {
        for (auto& [at, v] : volumes)
            if (at >= t) return v;
        return -1.f;
    };
    // Silent until the first loop starts (its closing-fade window also covers the first half
    // second), faded in over a second, full in the middle, fading out in each loop's last second.
    EXPECT_FLOAT_EQ(volumeAt(0.4), 0.0f);
    // Half a second into the one-second fade that began at 0.5, so the volume is about one half.
    // By 1.6 the fade is over.
    EXPECT_NEAR(volumeAt(1.0), 0.5, 0.05);
    EXPECT_FLOAT_EQ(volumeAt(1.6), 1.0f);
    EXPECT_FLOAT_EQ(volumeAt(8.0), 1.0f);
    EXPECT_LT(volumeAt(14.9), volumeAt(14.6));
    // The first loop ends at 15.5, so only 0.1 of its one-second closing fade is left. The check
    // at 30.4 is the same point of the second loop.
    EXPECT_LT(volumeAt(15.4), 0.2f);
    EXPECT_FLOAT_EQ(volumeAt(22.0), 1.0f);
    EXPECT_LT(volumeAt(30.4), 0.2f);
    EXPECT_NEAR(loopStarts[2] - d0, 30.5, frame);
    EXPECT_NEAR(a->m_musicPlayer->time(), 30 + (engine::AudioSystem::Instance().dspTime() - loopStarts[2]),
                0.05);
}

TEST_F(GunAudioScriptTest, SameSongAgainResumesAtOnceWithoutReloading) {
    GunAudioScript* a = GunAudioScript::getAudioScript();
    a->TryPlay(12, 30, 45, nullptr);
    ASSERT_TRUE(testing_support::StepUntilReal([&] { return loadMessages_ == 1; }));
    StepSeconds(3);
    a->StopTryPlay();
    // Long enough for the closing fade to run out; the player stops only after that.
    StepSeconds(1.5f);
    EXPECT_FALSE(a->m_musicPlayer->isPlaying()) << "the stop request fades out and stops";
    EXPECT_FALSE(a->_isCanLoop);

    a->TryPlay(12, 30, 45, nullptr);
    // Checked without stepping a frame: with the clip still held, the second request starts
    // playback inside the call itself. The load and message counts below stay at 1 for the same
    // reason.
    EXPECT_TRUE(a->m_musicPlayer->isPlaying());
    EXPECT_TRUE(a->_isCanLoop);
    StepSeconds(1);
    EXPECT_EQ(loader_->loads, 1);
    EXPECT_EQ(loadMessages_, 1);
}

TEST_F(GunAudioScriptTest, StaleAnswerOfAnEarlierPreviewIsIgnored) {
    auto held = std::make_unique<HeldLoader>();
    HeldLoader* h = held.get();
    // Replaces the fixture's counting loader before the script is created, so both requests below
    // end up in the held list.
    GunAudioScript::SetSongLoader(std::move(held));
    GunAudioScript* a = GunAudioScript::getAudioScript();
    // Two effect clips serve as the songs, since the test only needs two clips it can tell apart.
    auto first = engine::Resources::Load<engine::AudioClip>("Audios/soundeff/cheer");
    auto second = engine::Resources::Load<engine::AudioClip>("Audios/soundeff/coin");
    ASSERT_TRUE(first && second);

    a->TryPlay(11, 30, 45, nullptr);
    a->TryPlay(12, 30, 45, nullptr);
    ASSERT_EQ(h->held.size(), 2u);
    EXPECT_EQ(h->held[0].first, "Songs/11.mp3");
    // The newer request is answered first and its clip is taken. The late answer for song 11 must
    // neither replace that clip nor send a second load message.
    h->held[1].second(second, "");
    h->held[0].second(first, "");  // arrives late: song 11 is no longer wanted
    EXPECT_EQ(a->m_musicPlayer->clip(), second);
    EXPECT_EQ(loadMessages_, 1);
    EXPECT_EQ(a->mCurTryPlaySongId, 12);
}

TEST_F(GunAudioScriptTest, PlaySongFromItsStartAndMoveItsPosition) {
    GunAudioScript* a = GunAudioScript::getAudioScript();
    bool ok = false;
    int answers = 0;
    a->playMusicByDownFile(
        "12", false,
        [&](bool success, std::string) {
            ok = success;
            ++answers;
        },
        nullptr);
    ASSERT_TRUE(testing_support::StepUntilReal([&] { return answers == 1; }));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(a->GetAudioIsLoad("12"));
    EXPECT_TRUE(a->m_musicPlayer->isPlaying());
    EXPECT_FALSE(a->m_musicPlayer->loop());
    EXPECT_NEAR(a->m_musicPlayer->clip()->length(), 150, 0.1);

    a->pauseMusic();
    // Moved while paused, so the position reads back exactly. After resuming, 60 frames of 1/60
    // second add one second: 60.5 becomes 61.5, for both the player's position and the heard one.
    a->m_musicPlayer->SetTime(60.5f);
    EXPECT_FLOAT_EQ(a->m_musicPlayer->time(), 60.5f);
    a->resumeMusic();
    StepFrames(60);
    EXPECT_NEAR(a->m_musicPlayer->time(), 61.5, 1e-3);
    EXPECT_NEAR(a->m_musicPlayer->heardTime(), 61.5, 1e-3);
    a->stopMusic();
    EXPECT_FALSE(a->m_musicPlayer->isPlaying());

    a->ClearAuidoMemory();
    EXPECT_FALSE(a->GetAudioIsLoad("12.mp3"));
}

TEST_F(GunAudioScriptTest, DamagedOrMissingSongFailsThroughTheCallback) {
    GunAudioScript* a = GunAudioScript::getAudioScript();
    for (const char* id : {"99", "404"}) {
        // Starts empty so that the wait can tell "no answer yet" from an answer that reports
        // failure.
        std::optional<bool> ok;
        std::string error;
        a->playMusicByDownFile(
            id, false,
            [&](bool success, std::string e) {
                ok = success;
                error = e;
            },
            nullptr);
        ASSERT_TRUE(testing_support::StepUntilReal([&] { return ok.has_value(); })) << id;
        EXPECT_FALSE(*ok) << id;
        // The error must name the file, for example Songs/99.mp3, so that a failed load can be
        // traced to its song.
        EXPECT_NE(error.find(std::string("Songs/") + id + ".mp3"), std::string::npos) << error;
        EXPECT_FALSE(a->m_musicPlayer->isPlaying());
    }
}

// The set starts with one player. A sound requested while the existing players are busy gets a new
// one, so three overlapping sounds give three players, and the set does not shrink when they end.
TEST_F(GunAudioScriptTest, OverlappingEffectsGrowThePlayerSetWhichThenStays) {
    GunAudioScript* a = GunAudioScript::getAudioScript();
    a->playSound("cheer", 1);
    a->playSound("new_item", 1);
    a->playSound_btn();
    ASSERT_EQ(a->m_soundPlayer.size(), 3u);
    for (auto* p : a->m_soundPlayer) EXPECT_TRUE(p->isPlaying());
    StepSeconds(2.5f);  // every one of them has ended
    for (auto* p : a->m_soundPlayer) EXPECT_FALSE(p->isPlaying());
    a->playSound("coin", 0.3f);
    a->playGunSound("6006_handgun1", 0.7f);
    EXPECT_EQ(a->m_soundPlayer.size(), 3u) << "idle players are reused";
    // The first idle player in the set took the first new sound, and its volume was set anew for
    // that sound.
    EXPECT_FLOAT_EQ(a->m_soundPlayer[0]->volume(), 0.3f);
    a->stopSound();
    for (auto* p : a->m_soundPlayer) EXPECT_FALSE(p->isPlaying());

    a->playSound("no_such_effect", 1);
    EXPECT_EQ(a->m_soundPlayer.size(), 3u) << "a missing effect is silence";
}

TEST_F(GunAudioScriptTest, DrawSoundCutsThePreviousOneOnItsOwnPlayer) {
    GunAudioScript* a = GunAudioScript::getAudioScript();
    a->PlayGunDrawSound("6006_handgun1", 1);
    // Six frames are about 0.1 seconds, enough to bring the position past 0.05 so that the restart
    // below is visible.
    StepFrames(6);
    engine::AudioSource* draw = a->_gunDrawSoundPlayer;
    ASSERT_TRUE(draw);
    EXPECT_GT(draw->time(), 0.05f);
    a->PlayGunDrawSound("6006_handgun1", 0.5f);
    EXPECT_EQ(a->_gunDrawSoundPlayer, draw);
    // Back at sample 0 on the same player: the second draw sound restarts it instead of
    // overlapping. The last check shows that the general effect players are not used for this.
    EXPECT_EQ(draw->timeSamples(), 0);
    EXPECT_TRUE(draw->isPlaying());
    EXPECT_FLOAT_EQ(draw->volume(), 0.5f);
    EXPECT_EQ(a->m_soundPlayer.size(), 1u);
}

// A clip of one constant level, so what the mixer makes of it reads off directly.
std::shared_ptr<engine::AudioClip> Level(float level, double seconds) {
    // Samples are interleaved in stereo, hence the factor 2: two seconds make 2 * 44100 * 2 =
    // 176400 values.
    std::vector<float> pcm(static_cast<size_t>(seconds * 44100) * 2, level);
    return engine::AudioClip::FromPcm("level", pcm, 2, 44100);
}

// The mean of the last `frames` mixed frames, left channel.
float Tail(const std::vector<float>& mixed, size_t frames) {
    double sum = 0;
    // The buffer holds two values per frame, so its frame count is half its size and f * 2 is the
    // left sample. The buffer must hold at least the requested number of frames, since the
    // unsigned subtraction would otherwise wrap around.
    for (size_t f = mixed.size() / 2 - frames; f < mixed.size() / 2; ++f) sum += mixed[f * 2];
    return static_cast<float>(sum / static_cast<double>(frames));
}

// The volume settings as the player hears them: the mixed output of the music player and of the
// effect players (the first, and ones made after the setting changed) scales with the music and
// effects volume; a song's own gain multiplies under the music volume; both are stored and the
// next instance starts with them.
TEST_F(GunAudioScriptTest, VolumeSettingsScaleWhatTheMixerMakesForEveryPlayerOldAndNew) {
    auto* device = dynamic_cast<engine::NullAudioDevice*>(&engine::AudioSystem::Instance().device());
    ASSERT_NE(device, nullptr);
    std::vector<float> mixed;
    // The device writes into this local vector from here on, so capturing is switched off again
    // before the vector goes out of scope.
    device->SetCapture(&mixed);
    GunAudioScript* a = GunAudioScript::getAudioScript();
    struct Case {
        float music, sound, songGain;
    };
    // For the fourth case the song should come out at 0.4 * 0.5 * 0.8 = 0.16 and the three effects
    // at 3 * 0.1 * 0.5 = 0.15. The last case mutes the music while the effects stay at full
    // volume.
    for (Case c :
         {Case{1, 1, 1}, Case{0.5f, 1, 1}, Case{1, 0.25f, 1}, Case{0.8f, 0.5f, 0.5f}, Case{0, 0, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "music " << c.music << " sound " << c.sound << " gain " << c.songGain);
        a->setMusicVolume(c.music);
        a->setSoundVolume(c.sound);
        a->m_musicPlayer->SetClip(Level(0.4f, 2));
        a->m_musicPlayer->SetGain(c.songGain);
        a->m_musicPlayer->Play();
        StepSeconds(0.2f);
        EXPECT_NEAR(Tail(mixed, 1000), 0.4f * c.songGain * c.music, 1e-4) << "the song";
        // The music has to be silent before the effects are measured, because the captured output
        // is the sum of everything playing.
        a->stopMusic();
        // Three effects at once (the first time, two on players made after the volume was set),
        // then each given the level clip in place of its sound.
        for (int i = 0; i < 3; ++i) a->playSound("cheer", 1);
        ASSERT_EQ(a->m_soundPlayer.size(), 3u);
        for (auto* p : a->m_soundPlayer) {
            p->SetClip(Level(0.1f, 2));
            p->Play();
        }
        StepSeconds(0.2f);
        EXPECT_NEAR(Tail(mixed, 1000), 3 * 0.1f * c.sound, 1e-4) << "every effect player";
        a->stopSound();
        StepFrames(1);
    }
    device->SetCapture(nullptr);
    // The last case of the loop set the music volume to 0, and that value has already reached the
    // store.
    EXPECT_FLOAT_EQ(engine::SettingsStore::Current().GetFloat("MusicVolume"), 0);
    a->setMusicVolume(0.5f);
    a->setSoundVolume(0.25f);
    EXPECT_FLOAT_EQ(engine::SettingsStore::Current().GetFloat("MusicVolume"), 0.5f);
    EXPECT_FLOAT_EQ(engine::SettingsStore::Current().GetFloat("SoundVolume"), 0.25f);

    engine::DestroyImmediate(a->gameObject());
    // Puts the mixer back to full music volume, so the 0.5 found later can only come from the new
    // instance applying the stored setting.
    engine::AudioSystem::Instance().SetCategoryVolume(engine::AudioCategory::Music, 1);
    GunAudioScript* b = GunAudioScript::getAudioScript();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->getMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(b->getSoundVolume(), 0.25f);
    EXPECT_FLOAT_EQ(engine::AudioSystem::Instance().categoryVolume(engine::AudioCategory::Music), 0.5f)
        << "the next session's music plays at the stored volume";
    bool ok = false;
    b->playMusicByDownFile(
        "12", false, [&](bool success, std::string) { ok = success; }, nullptr);
    ASSERT_TRUE(testing_support::StepUntilReal([&] { return ok; }));
    EXPECT_EQ(b->m_musicPlayer->category(), engine::AudioCategory::Music);
    EXPECT_FLOAT_EQ(b->m_musicPlayer->gain(), 1) << "a new song starts at its own level";
}
