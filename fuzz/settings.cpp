// The build settings file (settings.json, beside the packed content or named on the command line):
// any bytes read as the game reads them at start-up, then what the subsystems take from its
// sections. A damaged file may only be refused with a message, a value of the wrong type only
// with the content error that names it; anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/platform/BuildSettings.h"
#include "game/ads/HouseAdNetwork.h"
#include "game/ads/HouseNativeSdk.h"
#include "game/base/GunConsts.h"
#include "game/base/GunGlobalFunc.h"

namespace {
// The subsystems' own readers, then every value of every section through each typed getter: a
// getter may refuse a value of another type only with the content error that names the key.
void ReadAll(const engine::BuildSettings& s) {
    auto attempt = [](auto read) {
        try {
            read();
        } catch (const engine::ContentError&) {
        }
    };
    (void)GunConsts::RES_GROUP_CONFIG();
    (void)GunConsts::FILE_VERSION();
    (void)GunConsts::EncryptionKey();
    (void)GunGlobalFunc::GetAppUrl();
    attempt([] { (void)HouseAdConfig::FromSettings(); });
    attempt([] { (void)HouseNativeConfig::FromSettings(); });
    for (const std::string& name : s.Root().Keys()) {
        engine::Props section;
        attempt([&] { section = s.Section(name); });
        if (!section.valid()) continue;
        for (const std::string& key : section.Keys()) {
            attempt([&] { (void)section.String(key); });
            attempt([&] { (void)section.Int64(key); });
            attempt([&] { (void)section.Double(key); });
            attempt([&] { (void)section.Bool(key); });
            attempt([&] { (void)section.StringList(key); });
            attempt([&] { (void)section.Child(key).Keys(); });
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<engine::BuildSettings> settings;
    try {
        settings = engine::BuildSettings::FromJson(text, "settings.json");
    } catch (const std::runtime_error& e) {
        if (std::string_view(e.what()).find("build settings: ") != 0) std::abort();  // a message of its own
        return 0;
    }
    if (!settings) std::abort();
    const engine::BuildSettings* current = settings.get();
    engine::BuildSettings::SetCurrent(std::move(settings));
    ReadAll(*current);
    engine::BuildSettings::SetCurrent(nullptr);
    return 0;
}
