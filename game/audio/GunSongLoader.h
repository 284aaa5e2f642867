// Where the music player gets song clips: the resource facade's audio load, cache check and
// cache clear, behind one small interface. Until the facade serves audio, the packaged loader
// below reads "Songs/<id>.mp3" from the resource roots and decodes it on a worker thread,
// answering in a later frame. Owned by GunAudioScript; main thread only (the worker touches
// nothing but its own bytes).
#pragma once
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    struct Pending {
        std::string file;
        ClipCallback onload;
        ProgressCallback onProgress;
        std::future<std::pair<std::shared_ptr<engine::AudioClip>, std::string>> result;
    };
    void Poll();

    std::map<std::string, std::shared_ptr<engine::AudioClip>> loadedAudio_;
    std::vector<std::unique_ptr<Pending>> pending_;
    int hook_ = 0;
};
