/*
 * Drives one music player and a growing pool of effect players. The music player is shared:
 * playMusicByDownFile and TryPlay both ask the song loader for a clip and put it in when the
 * answer comes, at once or frames later. A preview is then run from Update, frame by frame against
 * the audio clock, while an effect goes straight to a free player of the pool. Awake has to run
 * before the other methods, because it makes the music player they use.
 */
#include "game/audio/GunAudioScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/messages/Messages.h"
#include "engine/store/SettingsStore.h"
#include "game/base/GunConsts.h"
#include "game/base/GunGameLog.h"
#include "game/table/GunSongTable.h"

ENGINE_COMPONENT(GunAudioScript);

engine::Ref<engine::GameObject> GunAudioScript::s_audioObj;
engine::Ref<GunAudioScript> GunAudioScript::s_audioScript;

namespace {
// A song's own level under the music volume: the player's imported songs carry the gain that
// evens their loudness out; the shipped ones are made at it.
float SongGain(const std::string& audioPath) {
    int id = 0;
    const auto [end, ec] = std::from_chars(audioPath.data(), audioPath.data() + audioPath.size(), id);
    // The whole text must be a number: "12" looks up song 12, while "12.mp3" stops at the dot and
    // plays at gain 1. An id the table does not know also gets 1.
    if (ec != std::errc() || end != audioPath.data() + audioPath.size()) return 1;
    const SongData* song = GunSongTable::Instance()->GetDataBySongId(id);
    return song ? song->musicGain : 1;
}

// Built at first use, so a loader can be installed before any audio object exists.
std::unique_ptr<GunSongLoader>& Loader() {
    static std::unique_ptr<GunSongLoader> loader;
    return loader;
}
}  // namespace

GunAudioScript* GunAudioScript::getAudioScript() {
    if (!s_audioScript) {
        engine::GameObject* go = engine::GameObject::Create("Audio");
        engine::Engine::Instance().MarkPersistent(go);
        s_audioObj = engine::Ref(go);
        s_audioScript = engine::Ref(go->AddComponent<GunAudioScript>());
    }
    return s_audioScript.get();
}

// The loader held before is destroyed here, so a reference taken from songLoader() must not be
// kept across this call. Passing null brings the packaged loader back at the next songLoader().
void GunAudioScript::SetSongLoader(std::unique_ptr<GunSongLoader> loader) {
    Loader() = std::move(loader);
}

GunSongLoader& GunAudioScript::songLoader() {
    if (!Loader()) Loader() = std::make_unique<GunPackagedSongLoader>();
    return *Loader();
}

// The stored volumes are the mixer's music and effect volumes, so they reach every player of
// their kind, made now or later; a player's own volume is left for fades and the call's level.
void GunAudioScript::Awake() {
    _effectPath.reserve(96);  // every effect path is put together here, none allocates
    engine::SettingsStore& store = engine::SettingsStore::Current();
    // Clamped because the store may hold anything: a saved 1.4 is taken as 1.
    m_musicVolume = std::clamp(store.GetFloat("MusicVolume", 1), 0.f, 1.f);
    m_soundVolume = std::clamp(store.GetFloat("SoundVolume", 1), 0.f, 1.f);
    auto& mixer = engine::AudioSystem::Instance();
    mixer.SetCategoryVolume(engine::AudioCategory::Music, m_musicVolume);
    mixer.SetCategoryVolume(engine::AudioCategory::Effects, m_soundVolume);
    m_musicPlayer = NewPlayer("musicPlayer", true, 1, engine::AudioCategory::Music);
    m_soundPlayer.push_back(NewPlayer("soundPlayer", false, 1));
    // m_soundUse runs index for index with m_soundPlayer, so whoever adds a player adds a use as
    // well. 0 means not used yet, since FreePlayer counts from 1.
    m_soundUse.push_back(0);
}

void GunAudioScript::OnDestroy() {
    // Only the instance in the slot may empty it; another copy being destroyed leaves it alone.
    // Once it is empty, getAudioScript makes a new object.
    if (s_audioScript.get() == this) s_audioScript.reset();
}

engine::AudioSource* GunAudioScript::NewPlayer(const std::string& name, bool loop, float volume,
                                               engine::AudioCategory category) {
    engine::GameObject* child = engine::GameObject::Create(name, transform());
    auto* source = child->AddComponent<engine::AudioSource>();
    source->SetCategory(category);
    source->SetLoop(loop);
    source->SetMute(false);
    source->SetVolume(volume);
    source->SetPitch(1);
    source->playOnAwake = false;
    return source;
}

// ---- the play's song ----------------------------------------------------------------------

void GunAudioScript::playMusicByDownFile(const std::string& audioPath, bool isLoop, LoadCallback loadCallback,
                                         ProgressCallback onProgress) {
    if (m_musicPlayer->isPlaying()) m_musicPlayer->Stop();
    // The answer may come after this object is gone. The reference then tests false, and the load
    // callback is not called at all.
    engine::Ref<GunAudioScript> self(this);
    songLoader().LoadAudio(
        GunConsts::GetSongPath(audioPath),
        [self, isLoop, loadCallback, gain = SongGain(audioPath)](std::shared_ptr<engine::AudioClip> clip,
                                                                 std::string error) {
            if (!self) return;
            if (!clip) {
                GunGameLog::Error("playMusicByDownFile failed: {0}", error);
                if (loadCallback) loadCallback(false, error);
                return;
            }
            engine::AudioSource* player = self->m_musicPlayer;
            player->SetClip(std::move(clip));
            // The position is set after the clip, so that it applies to the new song and not to
            // the one before.
            player->SetTime(0);
            player->Play();
            player->SetLoop(isLoop);
            player->SetVolume(1);  // the music volume is the mixer's, over this player
            player->SetGain(gain);
            if (loadCallback) loadCallback(true, error);
        },
        std::move(onProgress));
}

// Held where the player last heard it: what the device still holds plays out, and the song goes
// on from that moment, so a resumed play neither skips music nor jumps its clock.
void GunAudioScript::pauseMusic() {
    if (m_musicPlayer->isPlaying()) m_musicPlayer->PauseWhereHeard();
}

void GunAudioScript::resumeMusic() {
    if (m_musicPlayer) m_musicPlayer->Play();
}

void GunAudioScript::stopMusic() {
    m_musicPlayer->Stop();
}

bool GunAudioScript::GetAudioIsLoad(const std::string& audioPath) {
    // Goes through the same path rule as the load, so both ask the loader for the same name.
    return songLoader().IsLoaded(GunConsts::GetSongPath(audioPath));
}

void GunAudioScript::ClearAuidoMemory() {
    // The loader lets go of its clips before the sweep, so its references are already gone when
    // unused assets are looked for.
    songLoader().ClearAudioAsset();
    engine::Resources::UnloadUnusedAssets();
}

// ---- previews -----------------------------------------------------------------------------

void GunAudioScript::TryPlay(int songId, float startTime, float endTime, ProgressCallback onProgress) {
    // Asking again for the song last previewed starts no second load, and the section set by the
    // first request stays in force. Clearing mIsStop calls off a fade-out that StopTryPlay began.
    if (songId == mCurTryPlaySongId) {
        _isCanLoop = true;
        mIsPlayTryAudio = true;
        mIsStop = false;
        m_musicPlayer->Play();
        return;
    }
    m_musicPlayer->Stop();
    mIsStop = false;
    // Keeps PreviewFrame away from the player until OnPreviewLoaded has put the new clip in.
    _isCanLoop = false;
    mIsPlayTryAudio = true;
    // Must be set before LoadAudio: the packaged loader answers a cached song inside that call,
    // and OnPreviewLoaded drops an answer whose id is not this one.
    mCurTryPlaySongId = songId;
    engine::Ref<GunAudioScript> self(this);
    songLoader().LoadAudio(
        GunConsts::GetSongPath(std::to_string(songId)),
        [self, songId, startTime, endTime](std::shared_ptr<engine::AudioClip> clip, std::string) {
            if (self) self->OnPreviewLoaded(songId, startTime, endTime, std::move(clip));
        },
        std::move(onProgress));
}

void GunAudioScript::OnPreviewLoaded(int songId, float startTime, float endTime,
                                     std::shared_ptr<engine::AudioClip> clip) {
    // A preview abandoned or replaced while it loaded keeps its hands off the player.
    if (!mIsPlayTryAudio || mCurTryPlaySongId != songId) return;
    if (!clip) return;
    m_musicPlayer->SetClip(std::move(clip));
    // Looping is PreviewFrame's work, because it repeats a section and not the whole clip. This
    // also undoes a loop set by playMusicByDownFile.
    m_musicPlayer->SetLoop(false);
    m_musicPlayer->SetGain(SongGain(std::to_string(songId)));
    _isCanLoop = true;
    _playStartTime = startTime;
    // Times are seconds of the song: a section from 30 to 45 gives rounds of 15.
    _playTime = endTime - startTime;
    _playDspTime = engine::AudioSystem::Instance().dspTime();
    _loopCnt = 0;
    // Nothing is heard yet: the player waits, stopped and at volume 0, until PreviewFrame starts
    // the first round half a second after _playDspTime.
    m_musicPlayer->Stop();
    m_musicPlayer->SetVolume(0);
    engine::Messages::Post("AudioLoadSuccess", this);
}

void GunAudioScript::Update() {
    if (_isCanLoop && mIsPlayTryAudio) PreviewFrame();
}

// Round n begins half a second after _playDspTime + _playTime * (n - 1). With a start at 100 and a
// length of 15, the first frame past 100.5 begins round 1, the fade-out runs from 114.5 to 115.5,
// and the first frame past 115.5 begins round 2. The volume moves by the frame time, so a full
// fade takes about one second.
void GunAudioScript::PreviewFrame() {
    const double dsp = engine::AudioSystem::Instance().dspTime();
    const float dt = engine::Time::deltaTime();
    engine::AudioSource* player = m_musicPlayer;
    // A stop fades from whatever the volume is now. At zero _isCanLoop goes off, and Update no
    // longer comes here.
    if (mIsStop) {
        player->SetVolume(player->volume() - dt);
        if (player->volume() <= 0) {
            _isCanLoop = false;
            player->Stop();
        }
        return;
    }
    // mIsEnd holds the fade-in back while a round is fading out; otherwise the two steps would
    // cancel each other.
    if (player->volume() < 1 && !mIsEnd) player->SetVolume(player->volume() + dt);
    const double loopEdge = _playDspTime + static_cast<double>(_playTime) * _loopCnt;
    if (dsp > loopEdge + 0.5) {
        mIsEnd = false;
        _loopCnt += 1;
        player->Stop();
        player->SetTime(_playStartTime);
        player->Play();
        // The end is counted from this frame's clock, not from the ideal edge: a round begun at
        // 100.52 is cut at 115.52, just after its fade-out.
        player->SetScheduledEndTime(dsp + _playTime);
    }
    // Worked out again because _loopCnt may just have grown: this is now the end of the current
    // round, where loopEdge was its beginning.
    const double edge = _playDspTime + static_cast<double>(_playTime) * _loopCnt;
    if (edge - 0.5 < dsp && dsp <= edge + 0.5) {
        mIsEnd = true;
        player->SetVolume(player->volume() - dt);
    }
}

// ---- effects ------------------------------------------------------------------------------

void GunAudioScript::PreparePlaySounds(const std::string& gunSkinId) {
    // Shots overlap at most this many deep: a dense song hits about 20 times a second (holds
    // score every sixteenth), a shot lasts a third of a second, and a hit's shot is placed a
    // quarter of a second before its moment.
    constexpr size_t kEffectPlayers = 20;
    for (const std::string& path :
         {GunSoundPath + gunSkinId, SoundEffPath + "star1", SoundEffPath + "_inGameDiamond"})
        engine::Resources::Load<engine::AudioClip>(path);
    // Counts the players already there, so with the one from Awake the first call makes 19 and
    // later calls make none. It is no upper limit: FreePlayer adds more when all are busy.
    while (m_soundPlayer.size() < kEffectPlayers) {
        m_soundPlayer.push_back(NewPlayer("soundPlayer", false, m_soundVolume));
        m_soundUse.push_back(0);
    }
}

int GunAudioScript::FreePlayer(float volume) {
    for (size_t i = 0; i < m_soundPlayer.size(); ++i) {
        if (m_soundPlayer[i]->isPlaying()) continue;
        // One counter serves all players, so a number is not handed out twice and an old Placed
        // cannot match a later use.
        m_soundUse[i] = ++_uses;
        return static_cast<int>(i);
    }
    m_soundPlayer.push_back(NewPlayer("soundPlayer", false, volume));
    m_soundUse.push_back(++_uses);
    return static_cast<int>(m_soundPlayer.size() - 1);
}

void GunAudioScript::PlayOneShot(const std::string& path, float volume) {
    // The clip is looked up before a player is taken, so a missing sound neither counts a use nor
    // makes a player.
    auto clip = engine::Resources::Load<engine::AudioClip>(path);
    if (!clip) {
        GunGameLog::Warn("no sound {0}", path);
        return;  // a missing effect is silence, not an error the player sees
    }
    engine::AudioSource* player = m_soundPlayer[static_cast<size_t>(FreePlayer(volume))];
    player->SetClip(clip);
    // Set for every sound, since a reused player still has the volume of its last one.
    player->SetVolume(volume);
    player->Play();
}

GunAudioScript::Placed GunAudioScript::PlayAtSongTime(const std::string& path, float volume, double songTime) {
    if (!m_musicPlayer->isPlaying()) return {};
    auto clip = engine::Resources::Load<engine::AudioClip>(path);
    if (!clip) {
        GunGameLog::Warn("no sound {0}", path);
        return {};
    }
    const int i = FreePlayer(volume);
    engine::AudioSource* player = m_soundPlayer[static_cast<size_t>(i)];
    player->SetClip(clip);
    player->SetVolume(volume);
    // The moment goes to the player as a sample number: 2.5 seconds is 2.5 * kRate, rounded to the
    // nearest sample and not cut down.
    player->PlayAt(*m_musicPlayer, static_cast<int64_t>(std::llround(songTime * engine::AudioSystem::kRate)));
    return {i, m_soundUse[static_cast<size_t>(i)]};
}

void GunAudioScript::Withdraw(const Placed& placed) {
    // An empty Placed, as PlayAtSongTime returns when it placed nothing, ends here, so callers may
    // pass one on unchecked.
    if (!placed || static_cast<size_t>(placed.player) >= m_soundPlayer.size()) return;
    if (m_soundUse[static_cast<size_t>(placed.player)] != placed.use) return;  // it went on to another sound
    engine::AudioSource* player = m_soundPlayer[static_cast<size_t>(placed.player)];
    // A sound that has already begun is left to play out.
    if (player->isScheduled()) player->Stop();
}

double GunAudioScript::MixedSongTime() const {
    return static_cast<double>(m_musicPlayer->timeSamples()) / engine::AudioSystem::kRate;
}

// Effects fire on every hit: their paths are put together in one kept buffer.
void GunAudioScript::playSound(const std::string& audioPath, float volume) {
    // The buffer is overwritten first, so audioPath must not refer to _effectPath itself.
    _effectPath.assign(SoundEffPath).append(audioPath);
    PlayOneShot(_effectPath, volume);
}

void GunAudioScript::playGunSound(const std::string& audioPath, float volume) {
    _effectPath.assign(GunSoundPath).append(audioPath);
    PlayOneShot(_effectPath, volume);
}

void GunAudioScript::PlayGunDrawSound(const std::string& audioPath, float volume) {
    // Kept outside m_soundPlayer: FreePlayer cannot hand it out, stopSound does not reach it, and
    // a new draw cuts off the one before.
    if (!_gunDrawSoundPlayer) _gunDrawSoundPlayer = NewPlayer("soundPlayer", false, volume);
    engine::AudioSource* player = _gunDrawSoundPlayer;
    if (player->isPlaying()) player->Stop();
    player->SetLoop(false);
    player->SetMute(false);
    player->SetVolume(volume);
    player->SetPitch(1);
    player->SetClip(engine::Resources::Load<engine::AudioClip>(GunDrawPath + audioPath));
    player->Play();
}

void GunAudioScript::stopSound() {
    for (engine::AudioSource* player : m_soundPlayer)
        if (player->isPlaying()) player->Stop();
}

void GunAudioScript::setMusicVolume(float volume) {
    // Clamped before it is used, so the field, the mixer and the store agree: 1.3 becomes 1 in all
    // three.
    m_musicVolume = std::clamp(volume, 0.f, 1.f);
    engine::AudioSystem::Instance().SetCategoryVolume(engine::AudioCategory::Music, m_musicVolume);
    engine::SettingsStore::Current().SetFloat("MusicVolume", m_musicVolume);
}

void GunAudioScript::setSoundVolume(float volume) {
    m_soundVolume = std::clamp(volume, 0.f, 1.f);
    engine::AudioSystem::Instance().SetCategoryVolume(engine::AudioCategory::Effects, m_soundVolume);
    engine::SettingsStore::Current().SetFloat("SoundVolume", m_soundVolume);
}
