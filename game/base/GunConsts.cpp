/*
 * Builds the names under which content is found, from the build settings and the folder constants.
 * Version-dependent names all pass through RES_VER, which reads the settings on each call, and
 * content paths all pass through WithExtension. AllLayers and LayerName both rely on screen values
 * running from 0 to 29 with a gap at 23, so they have to change together with the Layer enum.
 */
#include "game/base/GunConsts.h"

#include "engine/crypto/Crypto.h"
#include "engine/platform/BuildSettings.h"
#include "engine/text/Format.h"

namespace {
// `ext` carries its own dot. A file that already ends with it is left alone, so "a" and "a.mp3"
// both give "Songs/a.mp3"; the match is case-sensitive.
std::string WithExtension(const std::string& folder, std::string_view file, std::string_view ext) {
    std::string path = folder + "/" + std::string(file);
    if (!file.ends_with(ext)) path += ext;
    return path;
}
// Null until build settings exist, which lets callers fall back to an empty string instead of
// asking for settings that are not there.
const engine::BuildSettings* Settings() {
    return engine::BuildSettings::HasCurrent() ? &engine::BuildSettings::Current() : nullptr;
}
}  // namespace

std::string GunConsts::RES_VER() {
    // Without settings the version is empty and the result is just "_", making the config group
    // "config_".
    std::string version = Settings() ? Settings()->appVersion : "";
    std::string out = "_";
    for (char c : version)
        if (c != '.') out += c;
    return out;
}

std::string GunConsts::RES_GROUP_CONFIG() {
    return "config" + RES_VER();
}

std::string GunConsts::FILE_VERSION() {
    // Version 1.2.3 gives "allver_123.ver.txt".
    return engine::text::Format("allver{0}.ver.txt", RES_VER());
}

std::string GunConsts::EncryptionKey() {
    return Settings() ? Settings()->contentCipherKey : "";
}

std::string GunConsts::GetSongPath(std::string_view file) {
    return WithExtension(SongPath, file, ".mp3");
}
std::string GunConsts::GetNotePath(std::string_view file) {
    return WithExtension(NotePath, file, ".json");
}
std::string GunConsts::GetImagePath(std::string_view file) {
    return WithExtension(ImagePath, file, ".png");
}

std::string GunConsts::GetBase64Name(std::string_view input) {
    // The hash covers the input exactly as passed, so a name with its extension and one without it
    // give different results.
    return engine::Md5Hex(input);
}

const std::vector<GunConsts::Layer>& GunConsts::AllLayers() {
    // Built once, on the first call; the returned reference stays valid afterwards.
    static const std::vector<Layer> all = [] {
        std::vector<Layer> v;
        for (int i = 0; i <= 29; ++i) {
            if (i != 23) v.push_back(static_cast<Layer>(i));
        }
        return v;
    }();
    return all;
}

std::string_view GunConsts::LayerName(Layer layer) {
    // Indexed by the enum value. The empty entry holds place 23: without it GMLayer (24) would
    // read "GameTipLayer" and 29 would run past the end.
    static const char* names[] = {"GunLoadLayer",
                                  "GunMainLayer",
                                  "ShopLayer",
                                  "ShopGameLayer",
                                  "GunGameUILayer",
                                  "GunLanguageLayer",
                                  "ReviewLayer",
                                  "GunSetLayer",
                                  "GameLoadLayer",
                                  "GameOverLayer",
                                  "GunGamePauseLayer",
                                  "GameReliveLayer",
                                  "ActivityLayer",
                                  "UISongLayer",
                                  "SearchLayer",
                                  "GunRewardLayer",
                                  "GunSpecialRewardLayer",
                                  "GuideLayer",
                                  "AdiWaitingLayer",
                                  "GunRateLayer",
                                  "UIDailyLoginLayer",
                                  "WelComeLayer",
                                  "GunKeyCollectLayer",
                                  "",
                                  "GMLayer",
                                  "GameTipLayer",
                                  "GunCompositionLayer",
                                  "GunIllustratedLayer",
                                  "GunAccessLayer",
                                  "GunPracticeLayer"};
    int i = static_cast<int>(layer);
    return i >= 0 && i <= 29 ? names[i] : "";
}
