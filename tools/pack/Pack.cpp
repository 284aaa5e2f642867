/*
 * Builds two content trees from one assets directory: one to ship with the game, holding only the
 * chosen songs, and one for the server, holding them all. Run settles the cipher key first, since
 * the tables and beat maps are enciphered with it, then gathers tables and songs in memory as
 * entries. Neither tree is touched until every table row and song has passed its checks. Rendered
 * audio, generated maps, decode marks and the last file list are kept in pack-cache, so an
 * unchanged song costs little on the next run.
 */
#include "tools/pack/Pack.h"

#include <openssl/rand.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/analysis/AudioAnalysis.h"
#include "engine/core/Bytes.h"
#include "engine/crypto/Crypto.h"
#include "game/beatmap/BeatMapCheck.h"
#include "game/song/GunBeatMapMaker.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace pack {

namespace {

// A file the pack needs: its text, or the pack stops naming it.
std::string ReadAll(const fs::path& p) {
    if (auto text = engine::ReadFileText(p)) return std::move(*text);
    throw std::runtime_error("cannot read " + p.string());
}

// The bytes go to a sibling ".tmp" file which then takes the final name by rename, so a run
// stopped while writing leaves the earlier file under that name.
void WriteAll(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    const fs::path tmp = p.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + p.string());
    }
    // The block above has closed the stream by now, which flushes it; renaming earlier could
    // expose a file still being filled.
    fs::rename(tmp, p);
}

// A view, not a copy: the string must outlive the span.
std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The key is cut or zero-padded to 16 bytes (8 letters fill bytes 0 to 7, the rest stay 0) and
// passed twice, with nothing random added. Equal text under an equal key therefore gives equal
// bytes, which NextVersion relies on to see that nothing changed.
std::string Encipher(std::string_view plain, const std::string& key) {
    std::array<uint8_t, 16> k{};
    std::copy_n(key.begin(), std::min<size_t>(key.size(), 16), k.begin());
    auto c = engine::Aes128CbcEncrypt(Bytes(plain), k, k);
    return std::string(c.begin(), c.end());
}

std::string NewKey() {
    // 8 lowercase letters, the form the game's key takes.
    std::string key;
    while (key.size() < 8) {
        unsigned char b = 0;
        if (RAND_bytes(&b, 1) != 1) throw std::runtime_error("no random bytes for the cipher key");
        // 26 * 9 is 234, so bytes 234 to 255 are drawn again and each letter stands for exactly 9
        // of the byte values kept.
        if (b < 26 * 9) key += static_cast<char>('a' + b % 26);  // no modulo bias
    }
    return key;
}

// Drops the dots: "1.2.3" becomes "_123", the suffix of the config group and of the version list's
// file name.
std::string ResVer(const std::string& appVersion) {
    std::string out = "_";
    for (char c : appVersion)
        if (c != '.') out += c;
    return out;
}

// One file of a group: its stored name inside the group and its bytes as stored.
struct Entry {
    // Holds the subfolder too, as in "Tables/" followed by a digest, so WriteAll creates that
    // folder under the group.
    std::string name;
    // Tables and beat maps are already enciphered here, while audio is plain; sizes and digests
    // are taken over these bytes.
    std::string bytes;
};

// One head line, then name, SHA-1 and size for each file in the order given. The order is part of
// the text, so callers must pass files in a stable order or the version rises without a real
// change.
std::string Manifest(int ver, const std::vector<Entry>& files) {
    std::string text = "Ver:" + std::to_string(ver) + "|FileCount:" + std::to_string(files.size()) + "\n";
    for (const auto& f : files)
        text +=
            f.name + "|" + engine::Sha1Base64(Bytes(f.bytes)) + "|" + std::to_string(f.bytes.size()) + "\n";
    return text;
}

// Writes the version list, the group manifests and the files of every group under `root`.
void WriteTree(const fs::path& root, int ver, const std::string& versionFile,
               const std::vector<std::pair<std::string, std::vector<Entry>>>& groups) {
    std::string list = "Ver:" + std::to_string(ver) + "\n";
    for (const auto& [group, files] : groups) {
        // Clears the group's folder first, so a file dropped from the content does not linger from
        // an earlier run.
        fs::remove_all(root / group);
        for (const auto& f : files) WriteAll(root / group / f.name, f.bytes);
        const std::string manifest = Manifest(ver, files);
        // The manifest lies beside the group's folder, not in it. Its digest goes into the list,
        // so a change in one file shows in the manifest and from there in the list.
        WriteAll(root / (group + ".ver.txt"), manifest);
        list += group + "|" + engine::Sha1Base64(Bytes(manifest)) + "|" + std::to_string(files.size()) + "\n";
    }
    // Written last, once everything it names is in place.
    WriteAll(root / versionFile, list);
}

// Runs the synthesiser as a child process and waits for it. The strings are built before the fork,
// so the child has nothing to do but exec.
void RunSynth(const fs::path& synth, const fs::path& score, const fs::path& mp3, const fs::path& notes) {
    const std::string s = synth.string(), sc = score.string(), m = mp3.string(), n = notes.string();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + s);
    if (pid == 0) {
        // execl returns only when it fails. _exit then ends the child without flushing stream
        // buffers copied from the parent or running its exit handlers.
        execl(s.c_str(), s.c_str(), "--score", sc.c_str(), "--mp3", m.c_str(), "--notes", n.c_str(),
              (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit of -1 in the message means the child did not exit by itself, for example because a
    // signal ended it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("shooter-synth failed on " + sc + " (exit " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
}

// A song comes from a score or from a ready mp3; the notes path is set only when there is no
// score.
struct Song {
    std::string id;
    fs::path score, mp3, notes;
};

// Files with the same stem become one song: "7.score" and "7.mp3" both fill song "7", and the
// score then wins in Run. The map keeps songs in id order whatever order the directory gives,
// which keeps the manifests stable. A missing songs folder yields no songs.
std::map<std::string, Song> FindSongs(const fs::path& content, bool fromAudio) {
    std::map<std::string, Song> songs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(content / "songs", ec)) {
        if (!e.is_regular_file()) continue;
        const std::string id = e.path().stem().string();
        if (e.path().extension() == ".score")
            songs[id].score = e.path();
        else if (e.path().extension() == ".mp3")
            songs[id].mp3 = e.path();
        else
            continue;
        songs[id].id = id;
    }
    for (auto& [id, s] : songs) {
        if (!s.score.empty()) continue;
        // The path is set even if no such file exists; with fromAudio, Run tests it again and
        // makes the map from the audio.
        s.notes = content / "notes" / (id + ".json");
        if (!fs::exists(s.notes) && !fromAudio)
            throw std::runtime_error("song " + id + ": " + s.mp3.string() + " has no beat map " +
                                     s.notes.string() + " (--beatmap-from-audio makes one from the audio)");
    }
    return songs;
}

// The song table's rows as (line number, column name -> cell).
std::vector<std::pair<int, std::map<std::string, std::string>>> SongRows(const fs::path& table) {
    std::vector<std::pair<int, std::map<std::string, std::string>>> rows;
    std::error_code ec;
    if (!fs::exists(table, ec)) return rows;
    std::istringstream in(ReadAll(table));
    auto cells = [](std::string line) {
        // With CRLF line ends the last column's name and cells would otherwise carry the '\r', and
        // lookups by name would miss.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> out;
        std::string cell;
        std::istringstream l(line);
        while (std::getline(l, cell, '\t')) out.push_back(cell);
        return out;
    };
    std::string line;
    std::getline(in, line);
    const auto head = cells(line);
    for (int number = 2; std::getline(in, line); ++number) {
        const auto row = cells(line);
        if (row.empty() || (row.size() == 1 && row[0].empty())) continue;
        std::map<std::string, std::string> named;
        // Cells beyond the head are dropped, and a short row simply lacks its last columns, which
        // Cell reads as empty.
        for (size_t i = 0; i < head.size() && i < row.size(); ++i) named[head[i]] = row[i];
        rows.emplace_back(number, std::move(named));
    }
    return rows;
}

std::string Cell(const std::map<std::string, std::string>& row, const std::string& name) {
    auto it = row.find(name);
    return it == row.end() ? std::string() : it->second;
}

// A song's audio decodes once per digest; the verdict is kept in the cache.
void CheckDecodes(const std::string& id, const std::string& mp3, const fs::path& cache) {
    // The digest is in the name, so changed audio looks for another mark and is decoded again.
    const fs::path mark = cache / ("decodes-" + engine::Md5Hex(mp3));
    std::error_code ec;
    if (fs::exists(mark, ec)) return;
    std::string why;
    if (!engine::AudioClip::DecodeMp3(Bytes(mp3), id, &why))
        throw std::runtime_error("song " + id + ": the audio does not decode: " + why);
    // Only success leaves a mark, an empty file whose presence is the verdict; audio that fails is
    // tried again on each run.
    WriteAll(mark, "");
}

// The beat map the importer would make for this audio, at `difficulty`; cached by the audio.
std::string MapFromAudio(const std::string& id, const std::string& mp3, int difficulty,
                         const fs::path& cache) {
    // The name covers the audio and the difficulty but not the map maker: after a change to
    // GunBeatMapMaker, the cached maps must be deleted for it to show.
    const fs::path cached =
        cache / ("frommp3-" + engine::Md5Hex(mp3) + "-" + std::to_string(difficulty) + ".json");
    std::error_code ec;
    if (fs::exists(cached, ec)) return ReadAll(cached);
    std::string why;
    const auto clip = engine::AudioClip::DecodeMp3(Bytes(mp3), id, &why);
    if (!clip) throw std::runtime_error("song " + id + ": the audio does not decode: " + why);
    const auto analysis = engine::analysis::Analyse(clip->data());
    if (analysis.silent())
        throw std::runtime_error("song " + id + ": the audio is silent; no beat map can be made from it");
    // Without a beat the map stands on the loudest moments, as the importer offers.
    const std::string map =
        GunBeatMapMaker::ToJson(GunBeatMapMaker::Make(analysis, difficulty, !analysis.hasBeat()));
    WriteAll(cached, map);
    return map;
}

// Compares everything after the first line, so the version number itself does not count as a
// change. With "Ver:3" stored, an equal body gives 3 and a different one 4; with no stored file
// the answer is 1.
int NextVersion(const fs::path& versionFile, const std::string& newList) {
    // The list version rises whenever what the list describes changes, so stored manifests of
    // players are brought up to date by the merge.
    std::error_code ec;
    if (!fs::exists(versionFile, ec)) return 1;
    const std::string old = ReadAll(versionFile);
    int ver = 1;
    if (old.rfind("Ver:", 0) == 0) ver = std::max(1, std::atoi(old.c_str() + 4));
    // If there is no newline, find gives npos, adding 1 wraps to 0, and the whole text counts as
    // the body.
    const std::string oldBody = old.substr(std::min(old.size(), old.find('\n') + 1));
    const std::string newBody = newList.substr(std::min(newList.size(), newList.find('\n') + 1));
    return oldBody == newBody ? ver : ver + 1;
}

}  // namespace

Result Run(const Options& o) {
    Result r;
    const fs::path content = o.assets / "content";
    const fs::path settingsFile = o.assets / "settings.json";
    json settings;
    try {
        settings = json::parse(ReadAll(settingsFile));
    } catch (const json::exception& e) {
        throw std::runtime_error(settingsFile.string() + ": " + e.what());
    }
    if (!settings.is_object() || !settings.contains("appVersion") || !settings["appVersion"].is_string())
        throw std::runtime_error(settingsFile.string() + ": needs a string \"appVersion\"");
    const std::string resVer = ResVer(settings["appVersion"].get<std::string>());
    const std::string configGroup = "config" + resVer;
    const std::string versionFile = "allver" + resVer + ".ver.txt";
    const fs::path packaged = o.out / "packaged";
    const fs::path server = o.out / "server" / "shooter";

    // The key stays what it was for this out dir, so players' caches stay readable.
    const fs::path oldSettings = packaged / "settings.json";
    // Must be read before the new settings overwrite this file at the end. A file that is missing,
    // does not parse or has no key leads to a fresh key.
    if (fs::exists(oldSettings)) {
        try {
            auto old = json::parse(ReadAll(oldSettings));
            if (old.contains("contentCipherKey") && old["contentCipherKey"].is_string())
                r.cipherKey = old["contentCipherKey"].get<std::string>();
        } catch (const json::exception&) {
        }
    }
    if (r.cipherKey.empty()) r.cipherKey = NewKey();

    std::vector<Entry> tables;
    std::error_code ec;
    std::vector<fs::path> tableFiles;
    for (const auto& e : fs::directory_iterator(content / "tables", ec))
        if (e.is_regular_file() && e.path().extension() == ".txt") tableFiles.push_back(e.path());
    // Directory order is unspecified; sorting keeps the manifest, and with it the version, the
    // same between runs.
    std::sort(tableFiles.begin(), tableFiles.end());
    for (const auto& p : tableFiles) {
        const std::string text = ReadAll(p);
        if (text.find('\t') == std::string::npos)
            throw std::runtime_error(p.string() + ": not a tab-separated table");
        // The stored name is the MD5 of the file name with its extension, so renaming a table
        // changes where it is found.
        tables.push_back({"Tables/" + engine::Md5Hex(p.filename().string()), Encipher(text, r.cipherKey)});
        if (o.progress) o.progress("table " + p.filename().string());
    }
    r.tables = static_cast<int>(tables.size());

    auto songs = FindSongs(content, o.beatmapFromAudio);
    std::vector<Entry> allSongs, shipped;
    const fs::path cache = o.out / "pack-cache";
    const fs::path songTable = content / "tables" / "songTable.txt";
    const auto songRows = SongRows(songTable);
    std::map<std::string, int> difficulty;
    // All rows are checked before the song loop, so a bad table stops the run before any slow
    // rendering.
    for (const auto& [line, row] : songRows) {
        auto refuse = [&, line = line](const std::string& field, const std::string& why) {
            throw std::runtime_error(songTable.string() + ": row " + std::to_string(line) + ", field " +
                                     field + ": " + why);
        };
        const std::string id = Cell(row, "id"), note = Cell(row, "configNote");
        if (!songs.count(id))
            refuse("id", "song " + id + " has no audio (content/songs/" + id + ".score or .mp3)");
        // A row may use another song's beat map, named with or without the extension: "a.json" and
        // "a" both look for song "a".
        if (note != id && !songs.count(note.ends_with(".json") ? note.substr(0, note.size() - 5) : note))
            refuse("configNote", "no beat map \"" + note + "\" (content/notes/" + note + ".json or a score)");
        // The column is looked up under exactly this spelling. A missing or non-numeric cell reads
        // as 0 and is clamped to 1, whereas a song without a row gets 2 below.
        difficulty[id] = std::clamp(std::atoi(Cell(row, "difficluty").c_str()), 1, 4);
    }
    int index = 0;
    for (auto& [id, s] : songs) {
        ++index;
        std::string mp3, notes;
        if (!s.score.empty()) {
            const std::string score = ReadAll(s.score);
            std::string digest = engine::Md5Hex(score);
            const fs::path cmp3 = cache / (digest + ".mp3"), cnotes = cache / (digest + ".json");
            // The cache is keyed by the score's text, so an edited score renders anew. Audio and
            // notes come from one render, so if either is missing both are made again.
            if (!fs::exists(cmp3) || !fs::exists(cnotes)) {
                if (!fs::exists(o.synth))
                    throw std::runtime_error("song " + id + " has a score but the synthesiser is missing: " +
                                             o.synth.string() + " (build the shooter-synth target)");
                if (o.progress)
                    o.progress("rendering " + std::to_string(index) + "/" + std::to_string(songs.size()) +
                               ": " + s.score.filename().string());
                fs::create_directories(cache);
                // Rendered under ".part" names and renamed only after success, so a failed or
                // interrupted render is never taken for a cached one.
                RunSynth(o.synth, s.score, cmp3.string() + ".part.mp3", cnotes.string() + ".part.json");
                fs::rename(cmp3.string() + ".part.mp3", cmp3);
                fs::rename(cnotes.string() + ".part.json", cnotes);
                ++r.rendered;
            }
            mp3 = ReadAll(cmp3);
            notes = ReadAll(cnotes);
        } else {
            mp3 = ReadAll(s.mp3);
            fs::create_directories(cache);
            // A beat map supplied in content/notes wins over one made from the audio.
            notes = fs::exists(s.notes)
                        ? ReadAll(s.notes)
                        : MapFromAudio(id, mp3, difficulty.count(id) ? difficulty[id] : 2, cache);
        }
        if (mp3.empty()) throw std::runtime_error("song " + id + ": empty audio");
        const std::string mapFile =
            s.score.empty() ? s.notes.string() : s.score.string() + " (its rendered beat map)";
        // Checked while still plain text, since the map is enciphered just below.
        if (const auto problems = CheckBeatMap(notes); !problems.empty())
            throw std::runtime_error(
                "song " + id + ": beat map " + mapFile + ": " + DescribeBeatMapProblem(problems.front()) +
                (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : ""));
        fs::create_directories(cache);
        CheckDecodes(id, mp3, cache);
        // Moves the audio out of mp3, so the empty and decode checks have to come before this.
        Entry audio{"Songs/" + engine::Md5Hex(id) + ".mp3", std::move(mp3)};
        Entry map{"Notes/" + engine::Md5Hex(id + ".json"), Encipher(notes, r.cipherKey)};
        if (o.packagedSongs.count(id)) {
            // Copied here first, because the entries are moved into allSongs right after.
            shipped.push_back(audio);
            shipped.push_back(map);
        }
        allSongs.push_back(std::move(audio));
        allSongs.push_back(std::move(map));
        if (o.progress)
            o.progress("song " + std::to_string(index) + "/" + std::to_string(songs.size()) + ": " + id);
    }
    r.songs = static_cast<int>(songs.size());

    // One list version for both trees, so the server never looks older than what shipped.
    std::string probe = "Ver:0\n" + Manifest(0, tables) + Manifest(0, allSongs) + Manifest(0, shipped);
    const int ver = NextVersion(o.out / "pack-cache" / "last.ver.txt", probe);
    // Skips the 6 characters of "Ver:0\n" to put the real version in front.
    WriteAll(o.out / "pack-cache" / "last.ver.txt", "Ver:" + std::to_string(ver) + "\n" + probe.substr(6));

    // Both trees use the same group names and tables; only the songs under "resources" differ.
    WriteTree(packaged, ver, versionFile, {{configGroup, tables}, {"resources", shipped}});
    WriteTree(server, ver, versionFile, {{configGroup, tables}, {"resources", allSongs}});
    // The game's settings carry the key that the tables and maps were enciphered with, and the
    // next run reads it back from here.
    settings["contentCipherKey"] = r.cipherKey;
    WriteAll(oldSettings, settings.dump(2) + "\n");
    // The privacy policy and terms ship beside the settings: a desktop game opens its own copy.
    for (const auto& e : fs::directory_iterator(o.assets / "legal", ec))
        if (e.is_regular_file() && e.path().extension() == ".html")
            WriteAll(packaged / "legal" / e.path().filename(), ReadAll(e.path()));
    return r;
}

}  // namespace pack
