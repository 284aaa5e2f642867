// shooter-import FILE ... [--difficulty 1-4] [--title T] [--artist A] [--plain-beat] [--replace]
//                [--data-dir DIR]
// shooter-import --list | --remove ID [--data-dir DIR]
// Makes each sound file (MP3, Ogg Vorbis, Opus, FLAC, WAV, AAC/M4A, ...) a song of the player's
// own ("My songs"), with its beat map made from the audio, kept in the game's data directory; or
// lists or removes those songs. One progress line per file; exits 1 when any file failed. A file
// that is refused changes nothing: the data directory, its lock and its folder of songs are made
// only once a song is ready to be kept.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/DataDirLock.h"
#include "engine/store/SettingsStore.h"
#include "game/resource/FileUtility.h"
#include "game/song/GunMySongs.h"
#include "game/song/GunSongImport.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: shooter-import FILE ... [--difficulty 1-4] [--title T] [--artist A] [--plain-beat]\n"
    "                      [--replace] [--data-dir DIR]\n"
    "  FILE            MP3, Ogg Vorbis, Opus, FLAC, WAV, AAC/M4A or another kind FFmpeg reads\n"
    "  --difficulty N  1 downbeats, 2 beats (default), 3 eighths, 4 every strong onset\n"
    "  --title, --artist  name the song (one file only); default: the file's tags, else its name\n"
    "  --plain-beat    map the loudest moments, for music without a steady beat\n"
    "  --replace       a recording already imported is imported again in its place\n"
    "  --data-dir DIR  the game's data directory (default $XDG_DATA_HOME/shooter or\n"
    "                  ~/.local/share/shooter)\n"
    "       shooter-import --list [--data-dir DIR]       the songs imported so far\n"
    "       shooter-import --remove ID [--data-dir DIR]  forget one, with its files and progress\n";

// Returns 2, so a bad command line can be told from a failed import, which exits with 1.
int Usage(const std::string& why) {
    std::cerr << "shooter-import: " << why << "\n" << kUsage;
    return 2;
}

int Locked(const std::string& why) {
    std::cerr << "shooter-import: " << why << "\n"
              << "shooter-import: close the game first, or drop the files on its window\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    ImportRequest base;
    fs::path dataDir;
    bool list = false;
    std::optional<int> remove;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--difficulty") {
            const auto v = value();
            if (!v || v->size() != 1 || (*v)[0] < '1' || (*v)[0] > '4')
                return Usage("--difficulty takes 1, 2, 3 or 4");
            base.difficulty = (*v)[0] - '0';
        } else if (a == "--title" || a == "--artist" || a == "--data-dir") {
            const auto v = value();
            if (!v) return Usage(a + " needs a value");
            if (a == "--title")
                base.title = *v;
            else if (a == "--artist")
                base.artist = *v;
            else
                dataDir = *v;
        } else if (a == "--plain-beat") {
            base.plainBeat = true;
        } else if (a == "--replace") {
            base.replace = true;
        } else if (a == "--list") {
            list = true;
        } else if (a == "--remove") {
            const auto v = value();
            if (!v || v->empty() || v->find_first_not_of("0123456789") != std::string::npos)
                return Usage("--remove takes a song id (see --list)");
            remove = std::atoi(v->c_str());
        } else if (a.starts_with("--")) {
            return Usage("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    const fs::path dir = dataDir.empty() ? FileUtility::DefaultDataDir() : dataDir;
    std::error_code ec;
    if (list || remove) {
        if (!files.empty()) return Usage("--list and --remove take no files");
        engine::Log::SetThreshold(engine::LogLevel::Error);
        // Nothing imported yet: nothing to list or remove, and nothing is made for it.
        if (!fs::is_directory(dir, ec)) {
            if (!remove) return 0;
            std::cerr << "shooter-import: no song " << *remove << " among the imported songs\n";
            return 1;
        }
        std::string why;
        const auto lock = engine::platform::DataDirLock::Acquire(dir, &why);
        if (!lock) return Locked(why);
        GunMySongs::Open(dir);
        if (remove) {
            // The player's progress in the song goes with it, from the game's own store.
            try {
                engine::SettingsStore::SetCurrent(engine::SettingsStore::Open(dir / "settings.sqlite"));
            } catch (const std::exception& e) {
                std::cerr << "shooter-import: " << e.what() << "\n";
                return 1;
            }
            if (!GunMySongs::Find(*remove)) {
                std::cerr << "shooter-import: no song " << *remove << " among the imported songs\n";
                return 1;
            }
            if (!GunMySongs::Remove(*remove)) {
                std::cerr << "shooter-import: song " << *remove << " could not be removed\n";
                return 1;
            }
            std::cerr << "removed song " << *remove << "\n";
            return 0;
        }
        for (const MySong& s : GunMySongs::Songs())
            std::cout << s.id << "\t" << s.title << "\t" << s.artist << "\tdifficulty " << s.difficulty
                      << "\t" << static_cast<int>(s.duration + 0.5) << " s\t" << s.source << "\n";
        return 0;
    }
    if (files.empty()) return Usage("no sound file given");
    if (files.size() > 1 && (!base.title.empty() || !base.artist.empty()))
        return Usage("--title and --artist name one song: give one file with them");
    engine::Log::SetThreshold(engine::LogLevel::Warning);
    // The songs kept so far are read without taking the lock (reading changes nothing); the lock is
    // taken, and the list read again under it, once the first song is ready to be kept.
    GunMySongs::Open(dir);
    std::unique_ptr<engine::platform::DataDirLock> lock;

    const bool tty = isatty(STDERR_FILENO);
    int failed = 0;
    for (size_t n = 0; n < files.size(); ++n) {
        ImportRequest request = base;
        request.file = files[n];
        request.known = GunSongImport::Known();
        const std::string head = "[" + std::to_string(n + 1) + "/" + std::to_string(files.size()) + "] " +
                                 files[n].filename().string();
        int shown = -1;
        auto progress = [&](float f) {
            const int percent = static_cast<int>(f * 100);
            if (percent == shown || (!tty && percent % 25 != 0)) return;
            shown = percent;
            if (tty)
                std::cerr << "\r\033[K" << head << " " << percent << "%" << std::flush;
            else
                std::cerr << head << " " << percent << "%\n";
        };
        PreparedSong prepared;
        ImportOutcome outcome = GunSongImport::Prepare(request, prepared, progress);
        if (tty) std::cerr << "\r\033[K";
        if (outcome.problem == ImportProblem::None && !lock) {
            std::string why;
            fs::create_directories(dir, ec);
            if (ec) {
                outcome = {ImportProblem::NotSaved, "cannot make " + dir.string() + ": " + ec.message(), 0};
            } else if (!(lock = engine::platform::DataDirLock::Acquire(dir, &why))) {
                Locked(why);
                return 1;
            } else {
                // What the game may have added since the list was first read.
                GunMySongs::Open(dir);
                outcome = GunSongImport::CheckSame(request, prepared, GunSongImport::Known());
            }
        }
        MySong song;
        if (outcome.problem == ImportProblem::None) {
            std::string error;
            if (auto stored =
                    GunMySongs::Add(prepared.song, prepared.mp3, prepared.beatMap, error, prepared.replaces))
                song = *stored;
            else
                outcome = {ImportProblem::NotSaved, error, 0};
        }
        if (outcome.problem != ImportProblem::None) {
            ++failed;
            std::cerr << head << ": " << GunSongImport::ProblemText(outcome.problem) << " (" << outcome.detail
                      << ")\n";
            continue;
        }
        std::cerr << head << ": " << (prepared.replaces ? "replaced song " : "added as song ") << song.id
                  << ", \"" << song.title << "\"" << (song.artist.empty() ? "" : " by " + song.artist)
                  << ", difficulty " << song.difficulty
                  << (song.bpm > 0 ? ", " + std::to_string(static_cast<int>(song.bpm + 0.5)) + " bpm"
                                   : ", plain beat")
                  << "\n";
    }
    return failed ? 1 : 0;
}
