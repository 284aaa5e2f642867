/*
 * Reads one content file from the package or the cache, and downloads it when asked. The BeginLoad
 * methods go through Fetch, which picks the place from state, and then turn the bytes into what
 * their caller wants. Cached bytes with a recorded hash are checked on the worker first, and audio
 * is decoded there too. Download asks for the server's manifest, fetches the file against the
 * listed size and hash, and changes size, hash and state only after the copy is saved.
 */
#include "game/resource/GunResInfo.h"

#include "engine/core/Worker.h"
#include "engine/crypto/Crypto.h"
#include "engine/net/WebRequest.h"
#include "engine/text/Format.h"
#include "game/base/GunGameLog.h"
#include "game/resource/DownloadTaskHandler.h"
#include "game/resource/GunResmgrNative.h"
#include "game/resource/ManifestFormat.h"

GunResInfo::GunResInfo(std::string group_, std::string name_, std::string hash_, int size_)
    : group(std::move(group_)), name(manifest::NormaliseName(name_)), size(size_), hash(std::move(hash_)) {
    size_t start = 0;
    // i runs one past the last character so that the final segment is closed too. "a/b.png" pushes
    // "a" at i = 1 and "b.png" at i = 7; an empty name still pushes one empty segment.
    for (size_t i = 0; i <= name.size(); ++i)
        if (i == name.size() || name[i] == '/') {
            PathList.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    FileName = PathList.empty() ? name : PathList.back();
}

std::string GunResInfo::ToString() const {
    // A downloaded file with an update pending is written as 2 + 16 = 18.
    const int code = static_cast<int>(state) + (needupdate ? ResState_NeedUpdate : 0);
    return name + "|" + hash + "|" + std::to_string(size) + "|" + std::to_string(code);
}

void GunResInfo::Download(OnDown onDown, std::function<void(float)> onProgress, bool UpdateVerInfo) {
    auto self = shared_from_this();
    // Stays set until the new copy is saved, so after a failure the entry still counts as needing
    // an update.
    needupdate = true;
    auto& core = GunResmgrNative::Instance();
    // Takes the callback as a parameter because Download's own onDown is moved into the manifest
    // callback below.
    auto fail = [self](const OnDown& onDown, const std::string& error) {
        GunGameLog::Error("(Res) download failed, " + error);
        if (onDown) onDown(self.get(), error);
    };
    // Nothing is kept that the server's own manifest does not vouch for, so that is asked first.
    core.NeedServerGroup(group, [self, fail, onDown = std::move(onDown), onProgress = std::move(onProgress),
                                 UpdateVerInfo](const RemoteVersion::Group* server,
                                                const std::optional<std::string>& error) mutable {
        auto& core = GunResmgrNative::Instance();
        const std::string url = engine::text::Format(core.remoteurl, self->group + "/" + self->name);
        if (!server)
            return fail(onDown, "the server's manifest is unavailable (" + error.value_or("") + "): " + url);
        auto listed = server->files.find(self->name);
        if (listed == server->files.end()) return fail(onDown, "not in the server's manifest: " + url);
        // The expected size and hash come from the server's listing, not from this entry, whose
        // values may describe an older copy or, for a new entry, be blank.
        const DownloadTaskHandler::Expect expect{listed->second.length, listed->second.hash};
        core.LoadFromRemote(
            self->group + "/" + self->name, "",
            [self, fail, onDown, UpdateVerInfo, expect](engine::WebRequest* request, const std::string&) {
                // The cast gives null when the request was not received by a DownloadTaskHandler;
                // that counts as a failure, like a transfer that ended without a saved file.
                const auto* saved = dynamic_cast<const DownloadTaskHandler*>(request->downloadHandler());
                if (!request->error().empty() || !saved || !saved->Saved())
                    return fail(onDown, GunResmgrNative::DescribeFailure(*request));
                if (expect.size == 0) return fail(onDown, "下载size==0" + request->url());
                // The receiver kept the bytes only when they matched the manifest's.
                self->size = static_cast<int>(saved->SavedSize());
                self->hash = saved->SavedHash();
                self->state = ResState_UseDownloaded;
                self->needupdate = false;
                auto& mgr = GunResmgrNative::Instance();
                // Comes after the fields above are set, so the manifest is saved with the new
                // size, hash and state.
                if (UpdateVerInfo && mgr.verLocal) {
                    mgr.verLocal->SaveGroup(self->group);
                    mgr.verLocal->Save();
                }
                if (onDown) onDown(self.get(), std::nullopt);
            },
            std::move(onProgress), true, expect);
    });
}

// Returns false without calling done, so the caller must then report the failure itself. On true
// the answer comes through done, with null and a reason on failure. The byte pointer is good only
// during that call.
bool GunResInfo::Fetch(const std::string& tag,
                       std::function<void(const std::vector<uint8_t>*, const std::string& error)> done) {
    auto self = shared_from_this();
    auto& core = GunResmgrNative::Instance();
    const std::string path = group + "/" + name;
    if (state & 1) {
        core.LoadFromStreamingAssets(
            path, tag, [done = std::move(done)](engine::WebRequest* request, const std::string&) {
                if (!request->error().empty())
                    done(nullptr, request->error());
                else
                    done(&request->data(), "");
            });
    } else if (state & 2) {
        core.LoadFromStreamingAssetsCache(
            path, tag, [self, done = std::move(done)](engine::WebRequest* request, const std::string&) {
                if (!request->error().empty()) return done(nullptr, request->error());
                self->CheckCachedDigest(request->data(), done);
            });
    } else {
        GunGameLog::Error("这个资源不能加载");
        return false;
    }
    return true;
}

// A cached file may have been changed in place, at its size, by anything on the machine: before
// it is used it must still be the file whose SHA-1 the manifest recorded when it was verified.
// Hashed on the worker (about 2 ms for a song), so no frame waits for it; the answer comes in a
// later frame.
void GunResInfo::CheckCachedDigest(
    const std::vector<uint8_t>& data,
    std::function<void(const std::vector<uint8_t>*, const std::string& error)> done) {
    // With no recorded hash there is nothing to compare, so the bytes go on at once, in the same
    // call.
    if (hash.empty()) return done(&data, "");
    // The worker runs after this call has returned, when the request's buffer may be gone, so it
    // gets its own copy. Both lambdas share that copy, which keeps it alive until done has run.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data);
    const std::string recorded = hash;
    engine::Worker::Instance().Run<bool>([bytes, recorded] { return engine::Sha1Base64(*bytes) == recorded; },
                                         [bytes, done = std::move(done)](bool same) {
                                             if (same) return done(bytes.get(), "");
                                             done(nullptr, "cached copy differs from its recorded digest");
                                         });
}

// An empty file is logged but still handed over as a non-null vector with no error, so a caller
// that needs content must test for empty, as LoadAssetByteAsync does.
void GunResInfo::BeginLoadAssetByte(std::string tag, OnBytes onLoad) {
    if (tag.empty()) tag = group + "/" + name;
    const bool started =
        Fetch(tag, [tag, onLoad](const std::vector<uint8_t>* data, const std::string& error) {
            if (!data) {
                onLoad(nullptr, tag, error);
                return;
            }
            if (data->empty())
                GunGameLog::Error("(Res) Failed create asset bundle from memory, tag: {0}", tag);
            onLoad(data, tag, std::nullopt);
        });
    // Fetch did not call back in this case, so this is the only answer the caller gets.
    if (!started) onLoad(nullptr, tag, std::string("这个资源不能加载"));
}

void GunResInfo::BeginLoadAssetAudio(std::string tag, OnAudio onLoad) {
    if (tag.empty()) tag = group + "/" + name;
    const std::string clipName = name;
    const bool started =
        Fetch(tag, [tag, clipName, onLoad](const std::vector<uint8_t>* data, const std::string& error) {
            if (!data) {
                GunGameLog::Error("(Res) Failed create asset Audio, tag: {0}", tag);
                onLoad(nullptr, tag, error);
                return;
            }
            // A song's frames are scanned (and a replacement decoder may decode it whole) on the
            // worker, so no frame of the main screen, a preview or a song entry waits for it. The
            // answer comes in a later frame.
            using Decoded = std::pair<GunAudioDecoder::Clip, std::string>;
            // Copied because data is valid only during this callback, while the decoder runs later
            // on the worker.
            auto bytes = std::make_shared<std::vector<uint8_t>>(*data);
            engine::Worker::Instance().Run<Decoded>(
                [bytes, clipName] {
                    // The error text belongs to the job and travels back with the clip in the
                    // pair, so the two threads share no string.
                    std::string decodeError;
                    auto clip = GunAudioDecoder::Decode(*bytes, clipName, decodeError);
                    return Decoded{clip, decodeError};
                },
                [tag, onLoad](Decoded decoded) {
                    if (decoded.first) {
                        GunGameLog::Info("(Res) Success create asset Audio, tag: {0}", tag);
                        onLoad(decoded.first, tag, std::nullopt);
                    } else {
                        GunGameLog::Error("(Res) Failed create asset Audio, tag: {0}", tag);
                        // A decoder may return null without giving a reason; the caller still gets
                        // a readable error.
                        onLoad(nullptr, tag,
                               decoded.second.empty() ? "the song could not be decoded" : decoded.second);
                    }
                });
        });
    if (!started) onLoad(nullptr, tag, std::string("这个资源不能加载"));
}

void GunResInfo::BeginLoadTextAsset(std::string tag, OnText onLoad) {
    if (tag.empty()) tag = group + "/" + name;
    auto self = shared_from_this();
    const bool started =
        Fetch(tag, [self, tag, onLoad](const std::vector<uint8_t>* data, const std::string&) {
            if (!data) {
                onLoad(nullptr, tag);
                return;
            }
            const std::string text(data->begin(), data->end());
            // An empty text is still delivered, but the entry is marked as remote, so the next
            // load through Prepare downloads the file again.
            if (text.empty()) self->state = ResState_UseRemote;
            onLoad(&text, tag);
        });
    if (!started) onLoad(nullptr, tag);
}

// Calls onLoad only for a file with content. A failed read or an empty file produces no call, so a
// caller must not wait on it for an answer.
void GunResInfo::BeginLoadString(std::string tag, OnText onLoad) {
    if (tag.empty()) tag = group + "/" + name;
    Fetch(tag, [tag, onLoad](const std::vector<uint8_t>* data, const std::string&) {
        if (!data || data->empty()) return;
        const std::string text(data->begin(), data->end());
        onLoad(&text, tag);
    });
}
