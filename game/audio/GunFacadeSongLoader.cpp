/*
 * Hands song requests to the shared resource manager and keeps no state of its own, turning the
 * manager's optional error into the plain text a ClipCallback expects.
 */
#include "game/audio/GunFacadeSongLoader.h"

#include "game/resource/GunResourceManager.h"

void GunFacadeSongLoader::LoadAudio(const std::string& file, ClipCallback onload, ProgressCallback onProgress) {
    // The callback holds `onload` but not this loader, so an answer can still be delivered after
    // the loader has been replaced.
    GunResourceManager::Instance()->LoadAudio(
        file,
        [onload = std::move(onload)](GunResourceManager::Clip clip, const std::optional<std::string>& error) {
            if (!onload) return;
            // A clip that decodes to nothing is as unplayable as a failed download.
            if (!clip) onload(nullptr, error.value_or("the song could not be loaded"));
            else onload(std::move(clip), "");
        },
        std::move(onProgress));
}

bool GunFacadeSongLoader::IsLoaded(const std::string& file) {
    return GunResourceManager::Instance()->IsLoaded(file);
}

void GunFacadeSongLoader::ClearAudioAsset() {
    GunResourceManager::Instance()->ClearAudioAsset();
}
