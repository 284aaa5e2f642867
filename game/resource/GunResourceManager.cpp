/*
 * Turns logical content names into stored ones, gets the bytes through the GunResmgrNative core
 * and keeps the results in two maps, one of deciphered texts and one of decoded clips. Init builds
 * the URL that BeginInit hands to the core, and LoadAllConfig then walks the configuration group's
 * list, so the three run in that order. After that a load is answered from its map, from a
 * registered local file, or from the core, whose queue moves only while Update is called. The
 * callbacks given to the core hold a plain `this`, so the manager must outlive its pending loads.
 */
#include "game/resource/GunResourceManager.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/platform/BuildSettings.h"
#include "engine/text/Format.h"
#include "game/base/GunConsts.h"
#include "game/base/GunGameLog.h"
#include "game/resource/Encryption.h"
#include "game/resource/GunResmgrNative.h"

ENGINE_COMPONENT(GunResourceManager);

namespace {
// Built on first use and shared by the static SetLocalFile and ClearLocalFiles, so registering a
// file needs no manager instance.
std::map<std::string, std::filesystem::path>& LocalFiles() {
    static std::map<std::string, std::filesystem::path> files;
    return files;
}

// The pointer refers into the map: registering other files leaves it good, but ClearLocalFiles
// ends it.
const std::filesystem::path* LocalFile(const std::string& logical) {
    auto it = LocalFiles().find(logical);
    return it == LocalFiles().end() ? nullptr : &it->second;
}

// Nothing means the file could not be opened; an empty file gives an empty vector, which the
// callers treat as read.
std::optional<std::vector<uint8_t>> ReadLocal(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Groups() {
    return {GunConsts::RES_GROUP_CONFIG(), GunConsts::RES_GROUP_RES};
}
}  // namespace

std::optional<std::string> GunResourceManager::DecipherText(std::span<const uint8_t> bytes) {
    auto plain = Encryption::Decrypt(bytes, GunConsts::EncryptionKey());
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

// The extension is part of the hashed name, so "songTable" and "songTable.txt" give different
// results and callers must settle the extension first. A name without a slash gets an empty
// folder.
std::string GunResourceManager::StoredName(std::string_view file) {
    const size_t slash = file.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view{} : file.substr(0, slash + 1);
    const std::string_view last = slash == std::string_view::npos ? file : file.substr(slash + 1);
    return std::string(folder) + GunConsts::GetBase64Name(last);
}

// Only the stem is hashed and the extension stays readable. For "Songs/12.mp3" the slash is at 5,
// start is 6 and dot is 8, so "12" is hashed between "Songs/" and ".mp3".
std::string GunResourceManager::StoredAudioName(std::string_view file) {
    const size_t slash = file.rfind('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    size_t dot = file.rfind('.');
    // A dot before `start` belongs to a folder: in "a.b/song" dot is 1 and start is 4, so the
    // whole of "song" is hashed and nothing is appended.
    if (dot == std::string_view::npos || dot < start) dot = file.size();
    return std::string(file.substr(0, start)) + GunConsts::GetBase64Name(file.substr(start, dot - start)) +
           std::string(file.substr(dot));
}

void GunResourceManager::Init() {
    Resmgr = &GunResmgrNative::Instance();
    const std::string base =
        engine::BuildSettings::HasCurrent() ? engine::BuildSettings::Current().contentServerUrl : "";
    // "{0}" stays in the string as the place for "group/stored name", which GetProgress fills in
    // the same way. Without current build settings the base is empty.
    remoteUrl = base + "/shooter/{0}";
}

void GunResourceManager::SetLocalFile(const std::string& logical, const std::filesystem::path& file) {
    LocalFiles()[logical] = file;
}

void GunResourceManager::ClearLocalFiles() {
    LocalFiles().clear();
}

void GunResourceManager::Update() {
    GunResmgrNative::Instance().Update();
}

// `finish` runs whether or not the core reports an error, and the error is not passed on; a
// missing configuration group shows up later, when LoadAllConfig finds nothing to read.
void GunResourceManager::BeginInit(std::function<void()> finish) {
    GunResmgrNative::Instance().BeginInit(
        remoteUrl,
        [finish = std::move(finish)](const std::optional<std::string>&) {
            if (finish) finish();
        },
        Groups(), 5);
}

void GunResourceManager::LoadAllConfig(std::function<void()> finish) {
    auto& core = GunResmgrNative::Instance();
    VerInfo* info = core.GetVerInfo(GunConsts::RES_GROUP_CONFIG());
    if (!info || info->listfiles.empty()) {
        if (finish) finish();
        return;
    }
    // Each file's callback shares this one `finish`, and whichever answers last runs it.
    auto done = std::make_shared<std::function<void()>>(std::move(finish));
    // Set to the full count before the first load starts, so that an early answer cannot bring it
    // to zero while files are still to be requested.
    configPending_ = static_cast<int>(info->listfiles.size());
    for (const auto& entry : info->listfiles) {
        const std::string name = entry->name;
        entry->BeginLoadAssetByte(
            name, [this, name, done](const std::vector<uint8_t>* data, const std::string&,
                                     const std::optional<std::string>& error) {
                if (!data) {
                    GunGameLog::Error("config file unreadable: " + name + " (" + error.value_or("") + ")");
                } else if (auto text = DecipherText(*data)) {
                    loadedTexts[name] = std::move(*text);
                } else {
                    GunGameLog::Error("config file does not decipher: " + name);
                }
                // Counted down after failures too; an early return above this line would leave
                // `finish` waiting forever.
                if (--configPending_ == 0 && *done) (*done)();
            });
    }
}

std::optional<std::string> GunResourceManager::LoadText(std::string_view file) const {
    std::string name(file);
    if (!name.ends_with(".txt")) name += ".txt";
    auto it = loadedTexts.find(StoredName(name));
    if (it == loadedTexts.end()) return std::nullopt;
    return it->second;
}

void GunResourceManager::LoadText(const std::string& file, OnText onload, OnProgress onProgress,
                                  Validate validate) {
    // Looked up before loadedTexts, and the text is not stored there, so a local beat map is read
    // from disk again on each load and wins over a cached one.
    if (const auto* local = LocalFile(file)) {
        auto bytes = ReadLocal(*local);
        if (onProgress) onProgress(1.f);
        if (!bytes) {
            onload(std::nullopt, "cannot read " + local->string());
            return;
        }
        std::string text(bytes->begin(), bytes->end());
        // The player's own file has nothing to fetch again: what does not pass is only refused.
        if (auto why = validate ? validate(text) : std::nullopt)
            onload(std::nullopt, *why);
        else
            onload(text, std::nullopt);
        return;
    }
    const std::string key = StoredName(file);
    // Texts enter this map already accepted, so `validate` is not called for them again.
    if (auto it = loadedTexts.find(key); it != loadedTexts.end()) {
        onload(it->second, std::nullopt);
        if (onProgress) onProgress(1.f);
        return;
    }
    GunResmgrNative::Instance().LoadAssetByteAsync(
        GunConsts::RES_GROUP_RES, key, "",
        [this, file, key, onload, validate](const std::vector<uint8_t>* data, const std::string&,
                                            const std::optional<std::string>& error) {
            // Another load of the same file may have filled the map while this one waited; its
            // text is used and the work below is skipped.
            if (auto it = loadedTexts.find(key); it != loadedTexts.end()) return onload(it->second, error);
            if (!data || data->empty())
                return onload(std::nullopt, error ? error : std::optional<std::string>("no data: " + key));
            std::optional<std::string> refused;
            auto text = DecipherText(*data);
            if (!text)
                refused = "does not decipher";
            else if (validate)
                refused = validate(*text);
            if (!refused) {
                // Stored only after deciphering and validation, because the lookups above hand out
                // whatever is in the map unchecked. `error` travels along with the text, so
                // callers should judge success by the text.
                loadedTexts[key] = *text;
                return onload(*text, error);
            }
            GunGameLog::Error("(Res) " + file + " (" + key + ") is unusable: " + *refused);
            // A damaged cached copy is fetched once more; the load answers when that one arrives.
            if (GunResmgrNative::Instance().DropDamaged(GunConsts::RES_GROUP_RES, key, *refused))
                return LoadText(file, onload, nullptr, validate);
            onload(std::nullopt, file + " is unusable: " + *refused);
        },
        std::move(onProgress));
}

void GunResourceManager::LoadAudio(const std::string& fileIn, OnAudio onload, OnProgress onProgress) {
    const std::string file = fileIn.ends_with(".mp3") ? fileIn : GunConsts::GetSongPath(fileIn);
    // An empty entry counts as not loaded. Unlike in LoadText, the map comes before the local file
    // here, so a replaced local song is heard only after ClearAudioAsset.
    if (auto it = loadedAudio.find(file); it != loadedAudio.end() && it->second) {
        onload(it->second, std::nullopt);
        if (onProgress) onProgress(1.f);
        return;
    }
    if (const auto* local = LocalFile(file)) {
        // Decoded where the packaged songs are, so both arrive the same way.
        auto bytes = ReadLocal(*local);
        // Prepared as the read failure; when the bytes were read, Decode receives the same string
        // for its own reason.
        std::string error = "cannot read " + local->string();
        Clip clip = bytes ? GunAudioDecoder::Decode(*bytes, file, error) : nullptr;
        if (onProgress) onProgress(1.f);
        if (!clip) {
            onload(nullptr, error);
            return;
        }
        loadedAudio[file] = clip;
        onload(clip, std::nullopt);
        return;
    }
    GunResmgrNative::Instance().LoadAssetAudioAsync(
        GunConsts::RES_GROUP_RES, StoredAudioName(file), "",
        [this, file, onload](Clip clip, const std::string&, const std::optional<std::string>& error) {
            if (!clip) {
                onload(nullptr, error);
                return;
            }
            // With two loads of one song under way, the first clip stored is kept and the later
            // caller receives that one, so both share it. An empty entry is filled instead.
            auto [it, fresh] = loadedAudio.emplace(file, clip);
            if (!fresh && !it->second) it->second = clip;
            onload(it->second, error);
        },
        std::move(onProgress));
}

// Only looks in the map and starts no load; an empty result means the callback form has to be used
// first.
GunResourceManager::Clip GunResourceManager::LoadAudio(const std::string& fileIn) const {
    const std::string file = fileIn.ends_with(".mp3") ? fileIn : GunConsts::GetSongPath(fileIn);
    auto it = loadedAudio.find(file);
    return it == loadedAudio.end() ? nullptr : it->second;
}

bool GunResourceManager::IsLoaded(const std::string& file) const {
    return LoadAudio(file) != nullptr;
}

void GunResourceManager::ClearAudioAsset() {
    loadedAudio.clear();
}

// As in BeginInit, `finish` runs even after an error. The configuration files that still need a
// download are only logged afterwards; nothing here requests them.
void GunResourceManager::InitRemote(std::function<void()> finish) {
    GunResmgrNative::Instance().InitRemote(
        [finish = std::move(finish)](const std::optional<std::string>&) {
            if (finish) finish();
            for (GunResInfo* f :
                 GunResmgrNative::Instance().GetNeedDownloadRes({GunConsts::RES_GROUP_CONFIG()}))
                GunGameLog::Info("Backgroud Update File Is " + f->name);
        },
        Groups());
}

void GunResourceManager::WaitforFinish(std::function<void()> finish) {
    GunResmgrNative::Instance().WaitForTaskFinish(std::move(finish));
}

// Give the full logical name, extension included: unlike the loads, this adds no ".txt" and does
// not expand a bare song name. Only files of the resources group can be found.
float GunResourceManager::GetProgress(const std::string& file) const {
    // Requests are keyed by their full URL, so ask for the URL the load of `file` really used.
    auto& core = GunResmgrNative::Instance();
    const std::string stored = file.ends_with(".mp3") ? StoredAudioName(file) : StoredName(file);
    const std::string url = engine::text::Format(core.remoteurl, GunConsts::RES_GROUP_RES + "/" + stored);
    return core.GetProgress(url);
}

int GunResourceManager::LoadPlainTables(const std::filesystem::path& folder) {
    int count = 0;
    std::error_code ec;
    // With `ec` passed, a folder that cannot be opened gives an empty loop, so the result is 0 and
    // the reason is logged below.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // Keyed with ".txt" included, just as the synchronous LoadText builds its key; a table
        // already loaded under that name is replaced.
        loadedTexts[StoredName(GunConsts::ResTables + "/" + entry.path().filename().string())] = ss.str();
        ++count;
    }
    if (ec) engine::Log::Error("tables folder " + folder.string() + ": " + ec.message());
    return count;
}
