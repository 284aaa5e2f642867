// The mixer's view of one AudioSource: what plays and where it is. Private to engine/audio; every
// field is read and written under AudioSystem::lock() (main thread and the device thread).
#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/AudioCategory.h"
#include "engine/audio/AudioClip.h"

namespace engine::detail {

struct Voice {
    std::shared_ptr<const AudioClip> clip;
    int64_t position = 0;  // next frame of the clip to mix
    bool playing = false;  // Play called and not stopped or ended
    bool paused = false;   // Pause called since
    bool loop = false;
    bool mute = false;
    float volume = 1;
    float gain = 1;  // under the volume: a clip's own level (a song's loudness gain)
    AudioCategory category = AudioCategory::Effects;
    float appliedGain = 0;      // gain at the end of the last mixed block, ramped towards volume
    int64_t scheduledEnd = -1;  // dsp frame at which playing stops, -1 when none
    int64_t heardPaused = 0;    // the heard frame at the moment of the pause
};

}  // namespace engine::detail
