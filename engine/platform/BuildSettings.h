// The build settings: one JSON file shipped with the packaged content (settings.json; the
// command line may name another). It holds what the Parts call build settings: app version,
// package id, web hosts, the content server and cipher key, ad and analytics ids and hosts,
// attribution tokens. Nothing secret is written into source code; the pack tool writes the
// cipher key here. Loaded once at start-up on the main thread; read-only afterwards (any thread).
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/Props.h"

namespace engine {

class BuildSettings {
public:
    // Throws std::runtime_error with a clear message when the file is missing or malformed, or
    // lacks one of the required fields.
    static std::unique_ptr<BuildSettings> Load(const std::filesystem::path& file);
    static std::unique_ptr<BuildSettings> FromJson(std::string_view json, std::string origin);
    ~BuildSettings();

    // The settings the running game uses.
    static const BuildSettings& Current();
    static bool HasCurrent();
    static void SetCurrent(std::unique_ptr<BuildSettings> settings);

    std::string appVersion;        // "1.0.0"
    std::string packageId;         // "com.example.shooter"
    std::string storeHost;         // "http://play.example.com" (store listing pages)
    std::string publisherSite;     // "https://www.example.com" (privacy, terms)
    std::string makerSite;         // the maker's own pages (policy, terms of service)
    std::string contentServerUrl;  // base URL; the game appends "/shooter/{0}"
    std::string contentCipherKey;  // written by the pack tool; empty until content is packed
    std::string contentCaFile;     // an extra trust anchor (PEM) for an https content server

    // Subsystem sections ("ads", "analytics", "attribution", "revenue", "houseAds", ...), each
    // read by the subsystem that owns it.
    Props Section(std::string_view name) const;
    Props Root() const;
    const std::string& origin() const { return origin_; }

private:
    BuildSettings() = default;
    std::string origin_;
    std::shared_ptr<const void> doc_;
};

}  // namespace engine
