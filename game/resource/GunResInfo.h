// One file of a content group as the local manifest records it: name, hash, size, where it lives,
// and the reads and the download that move it between the package, the cache and the server.
// Owned (shared) by its group's VerInfo; pending loads keep it alive. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/resource/GunAudioDecoder.h"
#include "game/resource/GunResState.h"

class GunResInfo : public std::enable_shared_from_this<GunResInfo> {
public:
    using OnDown = std::function<void(GunResInfo* info, const std::optional<std::string>& error)>;
    using OnBytes = std::function<void(const std::vector<uint8_t>* data, const std::string& tag,
                                       const std::optional<std::string>& error)>;
    using OnText = std::function<void(const std::string* text, const std::string& tag)>;
    using OnAudio = std::function<void(GunAudioDecoder::Clip clip, const std::string& tag,
                                       const std::optional<std::string>& error)>;

    GunResInfo(std::string group, std::string name, std::string hash, int size);

    // "name|hash|size|code", the code being the state plus 16 while an update is pending.
    std::string ToString() const;

    void Download(OnDown onDown, std::function<void(float)> onProgress, bool UpdateVerInfo);
    void BeginLoadAssetByte(std::string tag, OnBytes onLoad);
    void BeginLoadAssetAudio(std::string tag, OnAudio onLoad);
    void BeginLoadTextAsset(std::string tag, OnText onLoad);
    void BeginLoadString(std::string tag, OnText onLoad);

    std::string FileName;
    std::vector<std::string> PathList;
    GunResState state = ResState_UseLocal;
    bool needupdate = false;
    std::string group;
    std::string name;
    int size = 0;
    std::string hash;

private:
    // Starts the read from where the file lives; false (logged) when it cannot be read at all.
    bool Fetch(const std::string& tag, std::function<void(const std::vector<uint8_t>*, const std::string& error)> done);
    // Hands a cached file's bytes on only if they still hash to `hash` (else a null and why).
    void CheckCachedDigest(const std::vector<uint8_t>& data,
                           std::function<void(const std::vector<uint8_t>*, const std::string& error)> done);
};
