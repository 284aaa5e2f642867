// A player on a scene object: one clip, play/pause/stop, position get and set, volume, loop,
// mute, a stop scheduled on the dsp clock, and the position the listener hears. What it plays
// is heard at clip × gain × volume × the AudioSystem's volume of its category. Owned by its
// GameObject (add it with AddComponent<engine::AudioSource>()); the mixing happens in the
// AudioSystem. Main thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/AudioCategory.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

namespace detail {
struct Voice;
}

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    // A new clip stops whatever played, rewinds, and puts the gain back to 1.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    std::shared_ptr<const AudioClip> clip() const;

    // Plays from the current position (0 after Stop or the end of the clip); clears a pause and
    // any scheduled stop or start.
    void Play();
    // Plays the clip from its start once `anchor` reaches frame `frame` of its own clip, at that
    // very sample of the mixed stream whatever the device's buffers hold; while the anchor is
    // paused the start waits with it, and it is dropped when the anchor goes. Stop cancels it as
    // long as it has not started. (A hit's shot is tied to its moment in the song this way.)
    void PlayAt(const AudioSource& anchor, int64_t frame);
    // Waiting for its PlayAt moment.
    bool isScheduled() const;
    void Pause();
    // Pauses and puts the position back to what the listener hears now: what the device still
    // holds plays out, and UnPause goes on from the last frame heard, so a song paused and resumed
    // skips nothing and its heard position does not jump.
    void PauseWhereHeard();
    void UnPause();
    // Stops and rewinds to 0.
    void Stop();
    // Playing (or waiting for its PlayAt moment) and not paused.
    bool isPlaying() const;

    // Position in the clip, seconds; setting it clamps into the clip.
    float time() const;
    void SetTime(float seconds);
    int64_t timeSamples() const;
    void SetTimeSamples(int64_t frames);

    // Where the listener is in the clip right now: where the source was when the frame the device
    // says is being heard was mixed, so a pause, a seek or a stall on the way is heard when it is
    // (exactly `time` on the null device).
    double heardTime() const;
    int64_t heardSamples() const;

    // Stops when the dsp clock reaches `dspTime` seconds.
    void SetScheduledEndTime(double dspTime);

    float volume() const;
    void SetVolume(float volume);  // clamped to 0..1
    // The clip's own level under the volume (0..4), e.g. a song's loudness gain; fades and the
    // category volume multiply with it. Reset by SetClip.
    float gain() const;
    void SetGain(float gain);
    // Music or effects (the default): which category volume of the AudioSystem applies.
    AudioCategory category() const;
    void SetCategory(AudioCategory category);
    bool loop() const;
    void SetLoop(bool loop);
    bool mute() const;
    void SetMute(bool mute);
    // Only normal speed exists; kept so callers can state it.
    float pitch() const { return 1.f; }
    void SetPitch(float) {}
    bool playOnAwake = false;

protected:
    void Awake() override;

private:
    std::shared_ptr<detail::Voice> voice_;
};

}  // namespace engine
