// The mixer's view of one AudioSource: what plays, where it is, when it is due to start, and a short
// history of where it was in each block mixed lately (what the listener hears now was mixed one
// output path ago). Private to engine/audio; every field is read and written under
// AudioSystem::lock() (main thread and the device thread).
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "engine/audio/AudioCategory.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Mp3Stream.h"

namespace engine::detail {

// Where a voice was in one mixed block: from dsp frame `dsp` it played its clip from `position`
// on for `played` frames, starting `lead` frames into the block (a scheduled start).
struct VoiceBlock {
    int64_t dsp = 0;
    int64_t position = 0;
    int32_t lead = 0;
    int32_t played = 0;
};

struct Voice {
    std::shared_ptr<const AudioClip> clip;
    std::unique_ptr<Mp3Reader> reader;  // a streamed clip's decoder
    int64_t position = 0;               // next frame of the clip to mix
    bool playing = false;               // Play called and not stopped or ended
    bool paused = false;                // Pause called since
    bool loop = false;
    bool mute = false;
    float volume = 1;
    float gain = 1;  // under the volume: a clip's own level (a song's loudness gain)
    AudioCategory category = AudioCategory::Effects;
    float appliedGain = 0;      // gain at the end of the last mixed block, ramped towards volume
    int64_t scheduledEnd = -1;  // dsp frame at which playing stops, -1 when none
    // A start tied to another voice: due once `anchor` reaches frame `anchorFrame` of its clip.
    std::weak_ptr<Voice> anchor;
    int64_t anchorFrame = -1;  // -1: not waiting
    int32_t lead = 0;          // frames of the coming block before a due start
    // The last blocks mixed, newest at `head`, enough to cover any device's output path.
    static constexpr size_t kHistory = 96;
    std::array<VoiceBlock, kHistory> history{};
    size_t head = 0, recorded = 0;
};

}  // namespace engine::detail
