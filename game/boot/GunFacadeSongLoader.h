// Song audio for the music player through the resource facade: packaged songs from the package,
// the rest from the on-device cache or downloaded from the content server on first use, with
// real download progress for the song list's ring. Installed once at start-up by the app (and by
// whole-run tests); owned by GunAudioScript. Main thread only.
#pragma once
#include "game/audio/GunSongLoader.h"

class GunFacadeSongLoader final : public GunSongLoader {
public:
    void LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) override;
    bool IsLoaded(const std::string& file) override;
    void ClearAudioAsset() override;
};
