#include "game/song/GunMySongs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/store/SettingsStore.h"
#include "game/base/GunConsts.h"
#include "game/resource/GunResourceManager.h"
#include "game/table/GunSongTable.h"

namespace fs = std::filesystem;

namespace {

// The folder is empty until Open has run, which is how Add knows it has nowhere to write. nextId
// stays above the id of each listed song.
struct Store {
    fs::path folder;
    std::vector<MySong> songs;
    int nextId = GunMySongs::kFirstId;
};

Store& State() {
    static Store store;
    return store;
}

// A fresh start of the game opens the data directory again and finds no songs of the last one.
[[maybe_unused]] const bool kMySongsReset = engine::OnStaticReset([] { State() = Store{}; });

fs::path IndexFile() {
    return State().folder / "index.json";
}
fs::path AudioFile(int id) {
    return State().folder / (std::to_string(id) + ".mp3");
}
fs::path MapFile(int id) {
    return State().folder / (std::to_string(id) + ".json");
}

// fsync needs a descriptor, so the path is opened just for this. It serves a directory as well: a
// rename is durable only once the folder holding the name is flushed.
bool Flush(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A file written beside its target and flushed, waiting to take the target's place.
struct Staged {
    fs::path tmp, path;
};

std::optional<Staged> Stage(const fs::path& path, std::span<const uint8_t> bytes, std::string& error) {
    Staged s{path.string() + ".tmp", path};
    {
        std::ofstream out(s.tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + s.tmp.string();
            std::error_code ec;
            fs::remove(s.tmp, ec);
            return std::nullopt;
        }
    }
    if (!Flush(s.tmp, O_RDONLY)) {
        error = "cannot save " + s.tmp.string();
        std::error_code ec;
        fs::remove(s.tmp, ec);
        return std::nullopt;
    }
    return s;
}

// Renamed over its target and the folder flushed: the file is either the old one or the whole
// new one, whatever happens to the machine.
bool Commit(const Staged& s, std::string& error) {
    std::error_code ec;
    if ((fs::rename(s.tmp, s.path, ec), ec) || !Flush(s.path.parent_path(), O_RDONLY | O_DIRECTORY)) {
        error = "cannot save " + s.path.string() + (ec ? ": " + ec.message() : std::string());
        fs::remove(s.tmp, ec);
        return false;
    }
    return true;
}

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
    auto staged = Stage(path, Bytes(text), error);
    return staged && Commit(*staged, error);
}

std::string IndexText(const std::vector<MySong>& songs, int nextId) {
    nlohmann::json list = nlohmann::json::array();
    for (const MySong& s : songs)
        list.push_back({{"id", s.id},
                        {"title", s.title},
                        {"artist", s.artist},
                        {"source", s.source},
                        {"difficulty", s.difficulty},
                        {"gainDb", s.gainDb},
                        {"bpm", s.bpm},
                        {"duration", s.duration},
                        {"previewStart", s.previewStart},
                        {"previewEnd", s.previewEnd},
                        {"fingerprint", s.fingerprint},
                        {"format", s.format}});
    // Text from outside is made valid UTF-8 before it gets here; should anything slip through, it
    // is written with replacement characters rather than stopping the program.
    return nlohmann::json{{"nextId", nextId}, {"songs", list}}.dump(
               2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}

}  // namespace

void GunMySongs::Open(const fs::path& dataDir) {
    Store& st = State();
    st.folder = dataDir / kFolder;
    st.songs.clear();
    st.nextId = kFirstId;
    std::ifstream in(IndexFile(), std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
        if (doc.is_object() && doc.contains("songs") && doc["songs"].is_array()) {
            st.nextId = std::max(kFirstId, doc.value("nextId", kFirstId));
            for (const auto& j : doc["songs"]) {
                if (!j.is_object()) continue;
                MySong s;
                s.id = j.value("id", 0);
                s.title = j.value("title", std::string());
                s.artist = j.value("artist", std::string());
                s.source = j.value("source", std::string());
                s.difficulty = std::clamp(j.value("difficulty", 2), 1, 4);
                s.gainDb = j.value("gainDb", 0.f);
                s.bpm = j.value("bpm", 0.0);
                s.duration = j.value("duration", 0.0);
                s.previewStart = j.value("previewStart", 0.f);
                s.previewEnd = j.value("previewEnd", 15.f);
                s.fingerprint = j.value("fingerprint", std::string());
                s.format = j.value("format", std::string("mp3"));
                std::error_code ec;
                if (!IsMySong(s.id) || !fs::exists(AudioFile(s.id), ec) || !fs::exists(MapFile(s.id), ec)) {
                    engine::Log::Warning("My songs: " + std::to_string(s.id) + " (" + s.title +
                                         ") has lost its files and is left out");
                    continue;
                }
                st.nextId = std::max(st.nextId, s.id + 1);
                st.songs.push_back(std::move(s));
            }
        } else {
            engine::Log::Warning("My songs: " + IndexFile().string() +
                                 " is unreadable; the list starts empty");
        }
    }
}

const std::vector<MySong>& GunMySongs::Songs() {
    return State().songs;
}

// The pointer goes into the Store's vector, so it is good only until the next Open, Add or Remove.
const MySong* GunMySongs::Find(int id) {
    for (const MySong& s : State().songs)
        if (s.id == id) return &s;
    return nullptr;
}

fs::path GunMySongs::Folder() {
    return State().folder;
}

std::optional<MySong> GunMySongs::Add(MySong song, std::span<const uint8_t> mp3, const std::string& beatMap,
                                      std::string& error, int replaces) {
    Store& st = State();
    if (st.folder.empty()) {
        error = "no data directory";
        return std::nullopt;
    }
    std::vector<MySong> songs = st.songs;
    int nextId = st.nextId;
    auto same = std::find_if(songs.begin(), songs.end(), [&](const MySong& s) { return s.id == replaces; });
    if (replaces && same != songs.end()) {
        song.id = replaces;
        *same = song;
    } else {
        song.id = nextId++;
        songs.push_back(song);
    }
    // The list is made before anything is written: a song that cannot be listed leaves no files.
    const std::string index = IndexText(songs, nextId);
    std::error_code ec;
    fs::create_directories(st.folder, ec);
    if (ec) {
        error = "cannot make " + st.folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    // Every file is written and flushed beside its target before any takes its place: a write the
    // disk refuses changes nothing, and a replaced song never plays its new audio with its old map.
    const bool fresh = song.id != replaces;
    std::vector<Staged> staged;
    auto stage = [&](const fs::path& path, std::span<const uint8_t> bytes) {
        auto s = Stage(path, bytes, error);
        if (s) staged.push_back(std::move(*s));
        return s.has_value();
    };
    auto discard = [&](size_t from) {
        for (size_t i = from; i < staged.size(); ++i) fs::remove(staged[i].tmp, ec);
    };
    if (!stage(AudioFile(song.id), mp3) || !stage(MapFile(song.id), Bytes(beatMap)) ||
        !stage(IndexFile(), Bytes(index))) {
        discard(0);
        return std::nullopt;
    }
    // The list goes last, so it never names a song whose files are not there yet.
    for (size_t i = 0; i < staged.size(); ++i) {
        if (Commit(staged[i], error)) continue;
        discard(i + 1);
        if (fresh) {
            fs::remove(AudioFile(song.id), ec);
            fs::remove(MapFile(song.id), ec);
        }
        return std::nullopt;
    }
    st.songs = std::move(songs);
    st.nextId = nextId;
    return song;
}

bool GunMySongs::Remove(int id) {
    Store& st = State();
    std::vector<MySong> songs;
    for (const MySong& s : st.songs)
        if (s.id != id) songs.push_back(s);
    // Equal sizes mean nothing was left out, so no song has this id.
    if (songs.size() == st.songs.size()) return false;
    std::string error;
    // The list goes first: files without an entry are only clutter, an entry without files a
    // song that cannot play.
    if (!WriteText(IndexFile(), IndexText(songs, st.nextId), error)) {
        engine::Log::Error("My songs: " + error);
        return false;
    }
    st.songs = std::move(songs);
    std::error_code ec;
    fs::remove(AudioFile(id), ec);
    fs::remove(MapFile(id), ec);
    engine::SettingsStore& store = engine::SettingsStore::Current();
    store.DeleteKey(std::to_string(id));
    store.DeleteKey("ZS_" + std::to_string(id));
    return true;
}

// Needs a difficulty of 1..4; 3 gives speed 7.0 and 4 hearts.
SongData GunMySongs::ToSongData(const MySong& s) {
    static const float kSpeed[] = {6.0f, 6.5f, 7.0f, 7.5f};
    static const int kHearts[] = {5, 5, 4, 4};
    SongData d;
    d.id = s.id;
    d.name = s.title;
    d.singer = s.artist;
    d.difficluty = s.difficulty;
    d.unlockType = 0;  // the player's own music is free to play
    d.isLocal = 1;
    d.configNote = std::to_string(s.id);
    d.speed = kSpeed[s.difficulty - 1];
    d.hp = kHearts[s.difficulty - 1];
    d.mp3_start = s.previewStart;
    d.mp3_end = s.previewEnd;
    d.diamond = 0;  // no diamonds to collect: a song imported again would pay them out again
    d.bpm = static_cast<int32_t>(std::lround(s.bpm));
    // Decibels to a linear factor: 0 dB gives 1, -6 dB about 0.5.
    d.musicGain = std::pow(10.f, s.gainDb / 20.f);
    return d;
}

// Rebuilds both sides from nothing, so a removed song leaves no path behind.
void GunMySongs::Publish() {
    std::vector<SongData> rows;
    GunResourceManager::ClearLocalFiles();
    for (const MySong& s : State().songs) {
        rows.push_back(ToSongData(s));
        GunResourceManager::SetLocalFile(GunConsts::GetSongPath(std::to_string(s.id)), AudioFile(s.id));
        GunResourceManager::SetLocalFile(GunConsts::GetNotePath(std::to_string(s.id)), MapFile(s.id));
    }
    GunSongTable::Instance()->SetPlayerSongs(std::move(rows));
}
