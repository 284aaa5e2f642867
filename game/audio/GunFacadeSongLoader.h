// Song clips from the resource facade: packaged songs read from the package, the rest downloaded
// from the content server on first use and cached, decoded once per run. The loader the game
// runs with; installed by the app through GunAudioScript::SetSongLoader. Main thread only.
#pragma once
#include "game/audio/GunSongLoader.h"

class GunFacadeSongLoader final : public GunSongLoader {
public:
    void LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) override;
    bool IsLoaded(const std::string& file) override;
    void ClearAudioAsset() override;
};
