// shooter-synth: renders a song score to MP3 and its beat map, or every effect sound to a folder.
//   shooter-synth --score FILE --mp3 OUT.mp3 --notes OUT.json [--wav OUT.wav]
//   shooter-synth --effects OUT_DIR [--gun-table gunTable.txt] [--gun-skins id,id,...]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Bytes.h"
#include "tools/synth/BeatMap.h"
#include "tools/synth/Effects.h"
#include "tools/synth/Encode.h"
#include "tools/synth/Score.h"
#include "tools/synth/Synth.h"

namespace {

const char* kUsage =
    "usage: shooter-synth --score FILE --mp3 OUT.mp3 --notes OUT.json [--wav OUT.wav]\n"
    "       shooter-synth --effects OUT_DIR [--gun-table TABLE.txt] [--gun-skins ID,ID,...]\n";

// Moves the text out of the local result rather than copying it; an unreadable file becomes an
// exception that main reports.
std::string ReadText(const std::string& path) {
    if (auto text = engine::ReadFileText(path)) return std::move(*text);
    throw std::runtime_error("cannot read " + path);
}

// The "skinId" column of the gun table (tab-separated, field names on the first line).
std::vector<std::string> SkinsFromTable(const std::string& path) {
    std::istringstream in(ReadText(path));
    std::string line;
    std::getline(in, line);
    auto split = [](const std::string& l) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream s(l);
        while (std::getline(s, cell, '\t')) {
            // With Windows line ends the last cell keeps a '\r', which would stop a final "skinId"
            // heading from matching and would end up in the ids.
            if (!cell.empty() && cell.back() == '\r') cell.pop_back();
            cells.push_back(cell);
        }
        return cells;
    };
    const auto head = split(line);
    // One past the last heading stands for "not found". If the heading appears twice, the later
    // column wins.
    size_t col = head.size();
    for (size_t i = 0; i < head.size(); ++i)
        if (head[i] == "skinId") col = i;
    if (col == head.size()) throw std::runtime_error(path + " has no skinId column");
    std::vector<std::string> out;
    while (std::getline(in, line)) {
        auto cells = split(line);
        // A row that stops before the column, or leaves it blank, adds no skin.
        if (col < cells.size() && !cells[col].empty()) out.push_back(cells[col]);
    }
    return out;
}

int RenderSong(const std::string& scoreFile, const std::string& mp3, const std::string& notes,
               const std::string& wav) {
    // Parsing, rendering and mapping all finish before the first write, so a score that fails to
    // parse leaves earlier output files untouched.
    const synth::Score score = synth::ParseScore(ReadText(scoreFile));
    const synth::Song song = synth::Render(score);
    const auto map = synth::BuildBeatMap(score, song);
    if (!wav.empty()) synth::WriteFileBytes(wav, synth::EncodeWav(song.pcm, 2));
    synth::WriteFileBytes(mp3, synth::EncodeMp3(song.pcm));
    const std::string json = synth::BeatMapJson(map);
    synth::WriteFileBytes(notes, std::vector<uint8_t>(json.begin(), json.end()));
    return 0;
}

int RenderAllEffects(const std::string& dir, std::vector<std::string> skins) {
    // The default skin, the table and the command line can all name the same id. The set drops
    // repeats while the vector keeps first-seen order, so each skin is rendered once.
    std::set<std::string> seen;
    std::vector<std::string> unique;
    for (auto& s : skins)
        if (seen.insert(s).second) unique.push_back(s);
    for (const auto& e : synth::RenderEffects(unique))
        synth::WriteFileBytes(dir + "/" + e.path, synth::EncodeWav(e.pcm, 2));
    return 0;
}

}  // namespace

// Reads the arguments from left to right, then runs one of the two jobs. A repeated path option
// replaces the earlier value, while the gun options add to the skin list. Every exception derived
// from std::exception ends in the handler below, which prints the message and the usage text and
// returns 1.
int main(int argc, char** argv) {
    std::string score, mp3, notes, wav, effects;
    // The default gun skin always gets its sounds, whatever the table holds.
    std::vector<std::string> skins = {"6006_handgun1"};
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            // Steps i past the value, so the loop doesn't read it as an option. Whatever follows
            // is taken as it stands: in "--mp3 --wav", the MP3 path becomes "--wav".
            auto next = [&]() -> std::string {
                if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
                return argv[++i];
            };
            if (a == "--score")
                score = next();
            else if (a == "--mp3")
                mp3 = next();
            else if (a == "--notes")
                notes = next();
            else if (a == "--wav")
                wav = next();
            else if (a == "--effects")
                effects = next();
            else if (a == "--gun-table") {
                // The table is read while arguments are still being parsed, so a bad table stops
                // the run before anything is rendered.
                auto more = SkinsFromTable(next());
                skins.insert(skins.end(), more.begin(), more.end());
            } else if (a == "--gun-skins") {
                std::istringstream list(next());
                std::string id;
                while (std::getline(list, id, ','))
                    if (!id.empty()) skins.push_back(id);
            } else if (a == "--help" || a == "-h") {
                // Help returns at once, so arguments after it are never looked at.
                std::cout << kUsage;
                return 0;
            } else {
                throw std::runtime_error("unknown argument " + a);
            }
        }
        // Effects take precedence: when --effects is given, any song options are ignored.
        if (!effects.empty()) return RenderAllEffects(effects, skins);
        if (score.empty() || mp3.empty() || notes.empty())
            throw std::runtime_error("--score, --mp3 and --notes are needed");
        return RenderSong(score, mp3, notes, wav);
    } catch (const std::exception& e) {
        std::cerr << "shooter-synth: " << (score.empty() ? "" : score + ": ") << e.what() << "\n" << kUsage;
        return 1;
    }
}
