/*
 * Forwards song requests to GunResourceManager and keeps no state of its own. The one thing it
 * adapts is the completion callback.
 */
#include "game/boot/GunFacadeSongLoader.h"

#include "game/resource/GunResourceManager.h"

void GunFacadeSongLoader::LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) {
    GunResourceManager::Instance()->LoadAudio(
        file,
        [onload = std::move(onload)](GunResourceManager::Clip clip, const std::optional<std::string>& error) {
            // The optional error becomes a plain string, empty when there is none; a caller may
            // pass no callback.
            if (onload) onload(std::move(clip), error.value_or(std::string()));
        },
        std::move(onProgress));
}

bool GunFacadeSongLoader::IsLoaded(const std::string& file) {
    return GunResourceManager::Instance()->IsLoaded(file);
}

void GunFacadeSongLoader::ClearAudioAsset() {
    GunResourceManager::Instance()->ClearAudioAsset();
}
