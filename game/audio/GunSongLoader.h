// Where the music player gets song clips: the resource facade's audio load, cache check and
// cache clear, behind one small interface. Where the facade is not installed (tests, tools), the
// packaged loader below reads "Songs/<id>.mp3" from the resource roots and opens it for streaming
// (a scan of its frames) on the engine's worker thread, answering in a later frame. Owned by GunAudioScript; main thread only
// (the worker touches nothing but its own bytes).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

class GunSongLoader {
public:
    using ClipCallback = std::function<void(std::shared_ptr<engine::AudioClip> clip, std::string error)>;
    using ProgressCallback = std::function<void(float progress)>;

    virtual ~GunSongLoader() = default;
    // `file` is a logical song path ("Songs/12.mp3", or a bare id that gets the song path rule).
    virtual void LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) = 0;
    virtual bool IsLoaded(const std::string& file) = 0;
    virtual void ClearAudioAsset() = 0;
};

class GunPackagedSongLoader final : public GunSongLoader {
public:
    GunPackagedSongLoader();
    ~GunPackagedSongLoader() override;

    void LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) override;
    bool IsLoaded(const std::string& file) override;
    void ClearAudioAsset() override;

private:
    std::map<std::string, std::shared_ptr<engine::AudioClip>> loadedAudio_;
    // Answers from the worker check this before touching the loader: it may be gone by then.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
