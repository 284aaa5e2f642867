/*
 * Builds the names under which content is stored and requested: version-stamped group and manifest
 * names, and folder paths with their extension. The version and the key come from the current
 * BuildSettings when there is one.
 */
#include "game/resource/GunConsts.h"

#include "engine/crypto/Crypto.h"
#include "engine/platform/BuildSettings.h"
#include "engine/text/Format.h"

namespace {
std::string WithExtension(const std::string& folder, std::string_view file, std::string_view ext) {
    std::string path = folder + "/" + std::string(file);
    // A name that already ends in ext keeps it, so "a" and "a.mp3" give the same song path. The
    // match is case-sensitive.
    if (!file.ends_with(ext)) path += ext;
    return path;
}
const engine::BuildSettings* Settings() {
    return engine::BuildSettings::HasCurrent() ? &engine::BuildSettings::Current() : nullptr;
}
}  // namespace

std::string GunConsts::RES_VER() {
    std::string version = Settings() ? Settings()->appVersion : "";
    // Dots are dropped: "1.2.3" gives "_123", and no version gives just "_".
    std::string out = "_";
    for (char c : version)
        if (c != '.') out += c;
    return out;
}

std::string GunConsts::RES_GROUP_CONFIG() { return "config" + RES_VER(); }

std::string GunConsts::FILE_VERSION() { return engine::text::Format("allver{0}.ver.txt", RES_VER()); }

std::string GunConsts::EncryptionKey() { return Settings() ? Settings()->contentCipherKey : ""; }

std::string GunConsts::GetSongPath(std::string_view file) { return WithExtension(SongPath, file, ".mp3"); }
std::string GunConsts::GetNotePath(std::string_view file) { return WithExtension(NotePath, file, ".json"); }
std::string GunConsts::GetImagePath(std::string_view file) { return WithExtension(ImagePath, file, ".png"); }

std::string GunConsts::GetBase64Name(std::string_view input) { return engine::Md5Hex(input); }
