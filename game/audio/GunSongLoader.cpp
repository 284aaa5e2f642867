/*
 * Serves song clips from a map; on a miss it finds the file, has the worker read and open it, and
 * stores the clip when the answer comes back. SongFile gives all calls the same key, so an id and
 * its full path share one entry.
 */
#include "game/audio/GunSongLoader.h"

#include "engine/assets/Resources.h"
#include "engine/core/Worker.h"
#include "game/base/GunConsts.h"

namespace {
std::string SongFile(const std::string& file) {
    return file.ends_with(".mp3") ? file : GunConsts::GetSongPath(file);
}
}  // namespace

GunPackagedSongLoader::GunPackagedSongLoader() = default;

GunPackagedSongLoader::~GunPackagedSongLoader() {
    *alive_ = false;
}

void GunPackagedSongLoader::LoadAudio(const std::string& name, ClipCallback onload,
                                      ProgressCallback onProgress) {
    const std::string file = SongFile(name);
    // A cached song is answered before this call returns, so the caller's state must be ready by
    // then.
    if (auto it = loadedAudio_.find(file); it != loadedAudio_.end()) {
        if (onProgress) onProgress(1);
        if (onload) onload(it->second, "");
        return;
    }
    using Decoded = std::pair<std::shared_ptr<engine::AudioClip>, std::string>;
    auto path = engine::Resources::Find(file, {""});
    engine::Worker::Instance().Run<Decoded>(
        [file, path]() -> Decoded {
            if (!path) return {nullptr, file + ": no such song"};
            auto bytes = engine::Resources::ReadBytes(*path);
            if (!bytes) return {nullptr, file + ": cannot read " + path->string()};
            std::string error;
            auto clip = engine::AudioClip::StreamMp3(std::move(*bytes), file, &error);
            return {clip, error};
        },
        [this, alive = alive_, file, onload = std::move(onload),
         onProgress = std::move(onProgress)](Decoded d) {
            // Comes first, because with the loader gone loadedAudio_ is gone too; the callbacks
            // are then not called.
            if (!*alive) return;
            auto [clip, error] = std::move(d);
            // Two loads of one song can overlap: the first clip stays in the map. A failure is not
            // stored, so the next request tries again.
            if (clip && !loadedAudio_.count(file)) loadedAudio_[file] = clip;
            if (onProgress) onProgress(1);
            if (onload) onload(clip, clip ? "" : error);
        });
}

bool GunPackagedSongLoader::IsLoaded(const std::string& file) {
    auto it = loadedAudio_.find(SongFile(file));
    return it != loadedAudio_.end() && it->second;
}

void GunPackagedSongLoader::ClearAudioAsset() {
    // A clip that a player still shares lives on.
    loadedAudio_.clear();
}
