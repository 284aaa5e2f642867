// The game's only sound output: the music player (a play's song, or a looping preview of a song
// section with fades on the sample clock) and the effect, gun-shot and gun-draw players. The
// stored music and sound volumes are the mixer's volumes of the music and effect categories, so
// they reach every player, and a song's own gain (AudioSource::SetGain on the music player after
// its clip goes in) multiplies under them. One instance on the persistent object "Audio", made by
// getAudioScript() and kept for the run. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "game/audio/GunSongLoader.h"

class GunAudioScript : public engine::Component {
public:
    using LoadCallback = std::function<void(bool ok, std::string error)>;
    using ProgressCallback = GunSongLoader::ProgressCallback;

    static inline const std::string SoundEffPath = "Audios/soundeff/";
    static inline const std::string GunSoundPath = "Audios/gunSound/";
    static inline const std::string GunDrawPath = "Audios/gunDraw/";

    static engine::Ref<engine::GameObject> s_audioObj;
    static engine::Ref<GunAudioScript> s_audioScript;

    static GunAudioScript* getAudioScript();
    // Replaces where songs come from (the resource facade, or a test's loader).
    static void SetSongLoader(std::unique_ptr<GunSongLoader> loader);
    static GunSongLoader& songLoader();

    void playMusicByDownFile(const std::string& audioPath, bool isLoop, LoadCallback loadCallback,
                             ProgressCallback onProgress);
    void TryPlay(int songId, float startTime, float endTime, ProgressCallback onProgress);
    void StopTryPlay() { mIsStop = true; }
    bool GetAudioIsLoad(const std::string& audioPath);
    void ClearAuidoMemory();
    void pauseMusic();
    void resumeMusic();
    void stopMusic();

    // An effect placed at song moment `songTime` of the music player: it starts at that moment's
    // sample of the mixed stream, whatever the sound device holds between the mixer and the ear
    // (the sound of a hit, on its beat). Names the player and its use, so a withdrawal never stops
    // a later sound of the same player.
    struct Placed {
        int player = -1;
        uint64_t use = 0;
        explicit operator bool() const { return player >= 0; }
    };
    // Nothing when no song is playing or the path has no clip.
    Placed PlayAtSongTime(const std::string& path, float volume, double songTime);
    // Takes back a placement whose moment the mixer has not reached.
    void Withdraw(const Placed& placed);
    // The song moment the mixer reaches next: moments before it can no longer be placed.
    double MixedSongTime() const;

    void playSound(const std::string& audioPath, float volume);
    void playGunSound(const std::string& audioPath, float volume);
    void PlayGunDrawSound(const std::string& audioPath, float volume);
    void playSound_btn() { playSound("tap_btn", 1); }
    // Loads the sounds a play makes (this gun's shot, the key, the diamond) and makes effect
    // players enough for a busy song, so no hit reads a file or builds a player mid-play.
    void PreparePlaySounds(const std::string& gunSkinId);
    void stopSound();

    float getMusicVolume() const { return m_musicVolume; }
    void setMusicVolume(float volume);
    float getSoundVolume() const { return m_soundVolume; }
    void setSoundVolume(float volume);

    // Children of this object: plain pointers. The session reads and sets the song position here.
    engine::AudioSource* m_musicPlayer = nullptr;
    std::vector<engine::AudioSource*> m_soundPlayer;
    std::vector<uint64_t> m_soundUse;  // per player: which use of it is the current one
    std::string _effectPath;
    engine::AudioSource* _gunDrawSoundPlayer = nullptr;

    float m_musicVolume = 1;
    float m_soundVolume = 1;
    int _loopCnt = 0;
    float _playStartTime = 0;
    float _playTime = 0;
    double _playDspTime = 0;
    bool mIsStop = false;  // the song list may set it directly
    bool mIsEnd = false;
    bool _isCanLoop = false;
    bool mIsPlayTryAudio = false;
    int mCurTryPlaySongId = 0;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::AudioSource* NewPlayer(const std::string& name, bool loop, float volume,
                                   engine::AudioCategory category = engine::AudioCategory::Effects);
    void PlayOneShot(const std::string& path, float volume);
    // A player not busy with a sound (one more is made when all are); its new use is counted.
    int FreePlayer(float volume);
    uint64_t _uses = 0;
    void OnPreviewLoaded(int songId, float startTime, float endTime, std::shared_ptr<engine::AudioClip> clip);
    void PreviewFrame();
};
