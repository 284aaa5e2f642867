// The game's single entry to content: starts the content core at boot with the configuration and
// resources groups, deciphers every table into `loadedTexts` before any table is parsed, and
// serves beat maps and song audio on demand, downloading them the first time. Caches keep each
// file fetched and decoded once per run. A persistent singleton; main thread only.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/base/MonoSingleton.h"
#include "game/resource/GunAudioDecoder.h"

class GunResmgrNative;

class GunResourceManager : public MonoSingleton<GunResourceManager> {
public:
    using Clip = GunAudioDecoder::Clip;
    using OnText =
        std::function<void(const std::optional<std::string>& text, const std::optional<std::string>& error)>;
    using OnAudio = std::function<void(Clip clip, const std::optional<std::string>& error)>;
    using OnProgress = std::function<void(float)>;

    // Decoded song audio by logical path ("Songs/1008.mp3").
    std::map<std::string, Clip> loadedAudio;
    // Deciphered texts by stored path ("Tables/<md5 of name.txt>", "Notes/<md5 of name.json>").
    std::map<std::string, std::string> loadedTexts;
    GunResmgrNative* Resmgr = nullptr;
    // The content server's base URL + "/shooter/{0}".
    std::string remoteUrl;

    void Init() override;

    void BeginInit(std::function<void()> finish);
    // Every configuration file deciphered into loadedTexts. A file that cannot be read or
    // deciphered is logged and counted as answered, so `finish` always comes.
    void LoadAllConfig(std::function<void()> finish);

    // A loaded table text: ".txt" is appended when missing and the last path element replaced by
    // its MD5, so "Tables/songTable" and "Tables/songTable.txt" find the same text. Nothing when
    // the table was not loaded.
    std::optional<std::string> LoadText(std::string_view file) const;
    // Says why a text cannot be used (nothing when it can): what the caller's parser makes of it.
    using Validate = std::function<std::optional<std::string>(const std::string& text)>;
    // A beat map (or other enciphered text of the resources group), downloaded when needed. A
    // cached copy that does not decipher or that `validate` refuses is fetched once more before
    // the load fails; only an accepted text is kept in loadedTexts.
    void LoadText(const std::string& file, OnText onload, OnProgress onProgress, Validate validate = nullptr);

    void LoadAudio(const std::string& file, OnAudio onload, OnProgress onProgress);
    Clip LoadAudio(const std::string& file) const;
    bool IsLoaded(const std::string& file) const;
    void ClearAudioAsset();

    void InitRemote(std::function<void()> finish);
    void WaitforFinish(std::function<void()> finish);
    float GetProgress(const std::string& file) const;

    // A table or beat map as delivered, deciphered with the content key of the build settings;
    // nothing when the bytes do not decipher. Touches nothing shared; any thread.
    static std::optional<std::string> DecipherText(std::span<const uint8_t> bytes);

    // "a/b/name.ext" → "a/b/<md5 of name.ext>": how a logical content name is stored.
    static std::string StoredName(std::string_view file);
    // "Songs/12.mp3" → "Songs/<md5 of 12>.mp3": how song audio is stored.
    static std::string StoredAudioName(std::string_view file);

    // A logical path ("Songs/1000001.mp3", "Notes/1000001.json") served from a plain file on disk
    // instead of the content groups: the player's own songs. Beat maps are read as they are (no
    // cipher); audio is decoded like a packaged song's.
    static void SetLocalFile(const std::string& logical, const std::filesystem::path& file);
    static void ClearLocalFiles();

    // Puts every plain "<name>.txt" table of `folder` into the cache under its stored name, as the
    // boot's configuration load would after deciphering. Serves tests and tools that work on the
    // content sources directly; returns the number of tables read.
    int LoadPlainTables(const std::filesystem::path& folder);

protected:
    void Update() override;

private:
    int configPending_ = 0;
};
