// The game's effect sounds: every named effect under soundeff/, and a shot (gunSound/) and a
// draw sound (gunDraw/) for each gun skin, each voiced a little differently from its id.
// Pure computation; any thread.
#pragma once
#include <string>
#include <vector>

namespace synth {

struct EffectSound {
    std::string path;        // "soundeff/tap_btn.wav", relative to the Audios folder
    std::vector<float> pcm;  // interleaved stereo, 44.1 kHz
};

// The names the game plays through "Audios/soundeff/".
const std::vector<std::string>& EffectNames();
std::vector<EffectSound> RenderEffects(const std::vector<std::string>& gunSkins);

}  // namespace synth
