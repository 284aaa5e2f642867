// The sound of one coming hit of a block (its moment, or a hold's next sixteenth), placed in the
// mixed stream at that moment's sample of the song while the hit is foreseen (the aim is on the
// block as the moment comes near the mixer), and withdrawn while it is not, as long as the mixer
// has not reached it. The hit, once judged, sounds at once only when nothing was placed for it.
// A value owned by a block; main thread only.
#pragma once
#include <string>

#include "game/audio/GunAudioScript.h"

class GunSoundCue {
public:
    // How far ahead of the mixer a moment is placed: more than the largest block a sound device
    // takes at once, and than a slow frame, so the next frame is never too late for it.
    static constexpr double kAhead = 0.25;

    // The clip and level the hit sounds with (a gun's shot, the key's chime).
    void Use(const std::string& path, float volume);
    // Each frame until the hit is judged: the coming moment and whether the hit is foreseen.
    void Plan(double moment, bool foreseen);
    // The hit at `moment` is judged: true when its sound was placed for it (and is playing or
    // will at its sample); a placement for another moment is withdrawn.
    bool Take(double moment);
    // Withdraws what is placed and has not begun (the block leaves the road, the play rewinds).
    void Clear();
    bool placed() const { return static_cast<bool>(_placed); }

private:
    std::string _path;
    float _volume = 1;
    GunAudioScript::Placed _placed;
    double _moment = -1;
};
