#include "game/audio/GunSongLoader.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Lockstep.h"
#include "game/resource/GunConsts.h"

namespace {
std::string SongFile(const std::string& file) {
    return file.ends_with(".mp3") ? file : GunConsts::GetSongPath(file);
}
}  // namespace

GunPackagedSongLoader::GunPackagedSongLoader() {
    hook_ = engine::Engine::Instance().AddHook(engine::FrameStage::Network, "GunPackagedSongLoader",
                                               [this] { Poll(); });
}

GunPackagedSongLoader::~GunPackagedSongLoader() {
    engine::Engine::Instance().RemoveHook(hook_);
    for (auto& p : pending_) p->result.wait();  // the workers hold nothing of ours, but let them end
}

void GunPackagedSongLoader::LoadAudio(const std::string& name, ClipCallback onload,
                                      ProgressCallback onProgress) {
    const std::string file = SongFile(name);
    if (auto it = loadedAudio_.find(file); it != loadedAudio_.end()) {
        if (onProgress) onProgress(1);
        if (onload) onload(it->second, "");
        return;
    }
    auto p = std::make_unique<Pending>();
    p->file = file;
    p->onload = std::move(onload);
    p->onProgress = std::move(onProgress);
    auto path = engine::Resources::Find(file, {""});
    p->result = std::async(std::launch::async,
                           [file, path]() -> std::pair<std::shared_ptr<engine::AudioClip>, std::string> {
                               if (!path) return {nullptr, file + ": no such song"};
                               auto bytes = engine::Resources::ReadBytes(*path);
                               if (!bytes) return {nullptr, file + ": cannot read " + path->string()};
                               std::string error;
                               auto clip = engine::AudioClip::DecodeMp3(*bytes, file, &error);
                               return {clip, error};
                           });
    pending_.push_back(std::move(p));
}

void GunPackagedSongLoader::Poll() {
    // Answers go out after the list is settled, so a callback may start another load.
    std::vector<std::unique_ptr<Pending>> done;
    // In lockstep a decode is done in the frame after it was asked for.
    const auto wait = engine::Lockstep::enabled() ? std::chrono::seconds(120) : std::chrono::seconds(0);
    for (auto it = pending_.begin(); it != pending_.end();) {
        if ((*it)->result.wait_for(wait) == std::future_status::ready) {
            done.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& p : done) {
        auto [clip, error] = p->result.get();
        if (clip && !loadedAudio_.count(p->file)) loadedAudio_[p->file] = clip;
        if (p->onProgress) p->onProgress(1);
        if (p->onload) p->onload(clip, clip ? "" : error);
    }
}

bool GunPackagedSongLoader::IsLoaded(const std::string& file) {
    auto it = loadedAudio_.find(SongFile(file));
    return it != loadedAudio_.end() && it->second;
}

void GunPackagedSongLoader::ClearAudioAsset() {
    loadedAudio_.clear();
}
