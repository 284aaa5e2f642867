#include "game/boot/GunStartupWiring.h"

#include "engine/audio/AudioClip.h"
#include "game/audio/GunAudioScript.h"
#include "game/audio/GunFacadeSongLoader.h"
#include "game/composition/GunProgressSeams.h"
#include "game/resource/GunAudioDecoder.h"
#include "game/reward/GunProgressWiring.h"
#include "game/ui/ProfileNotices.h"

void GunStartupWiring::Install() {
    // Song audio arrives as MP3 bytes from the package, the cache or the server, and plays from
    // them, decoded a block at a time.
    GunAudioDecoder::SetDecoder(
        [](std::span<const uint8_t> mp3, const std::string& name, std::string& error) {
            std::string why;
            auto clip = GunAudioDecoder::OpenMp3(mp3, name, why);
            if (!clip) error = why.empty() ? "not a playable MP3: " + name : why;
            return clip;
        });
    GunAudioScript::SetSongLoader(std::make_unique<GunFacadeSongLoader>());
    GunProgressWiring::Install();
    ProfileNotices::Install();
}

void GunStartupWiring::Uninstall() {
    ProfileNotices::Uninstall();
    GunAudioScript::SetSongLoader(nullptr);
    GunAudioDecoder::SetDecoder(nullptr);
    GunProgressSeams::showRewardLayer = nullptr;
    GunProgressSeams::attachGuideTarget = nullptr;
    GunProgressSeams::refreshAllGuide = nullptr;
}
