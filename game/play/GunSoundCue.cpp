#include "game/play/GunSoundCue.h"

#include <cmath>


namespace {
// Moments closer than this are the same moment (float beat-map times against double clocks).
constexpr double kSame = 0.0005;
}  // namespace

void GunSoundCue::Use(const std::string& path, float volume) {
    _path = path;
    _volume = volume;
}

void GunSoundCue::Plan(double moment, bool foreseen) {
    GunAudioScript* audio = GunAudioScript::getAudioScript();
    if (!audio || _path.empty()) return;
    const double mixed = audio->MixedSongTime();
    // Once the mixer has passed the moment what is placed stands, and nothing can be placed.
    if (moment < mixed) return;
    if (_placed && std::fabs(_moment - moment) > kSame) Clear();  // a placement for another moment
    if (!foreseen) {
        Clear();
        return;
    }
    if (_placed || moment > mixed + kAhead) return;
    _placed = audio->PlayAtSongTime(_path, _volume, moment);
    _moment = moment;
}

bool GunSoundCue::Take(double moment) {
    if (!_placed) return false;
    if (std::fabs(_moment - moment) > kSame) {
        Clear();
        return false;
    }
    _placed = {};  // it sounds (or sounded) on its own now
    _moment = -1;
    return true;
}

void GunSoundCue::Clear() {
    if (_placed)
        if (GunAudioScript* audio = GunAudioScript::getAudioScript()) audio->Withdraw(_placed);
    _placed = {};
    _moment = -1;
}
