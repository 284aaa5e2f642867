// The score format, one statement per line; '#' after a space or at the line start begins a
// comment:
//
//   bpm 170                     tempo in beats per minute
//   length 150                  seconds; the form repeats (without its first section) until then
//   key A minor                 tonic (C, C#, Db ... B) and major or minor
//   difficulty 4                map density: 0 tutorial, 1 easy .. 4 hard
//   seed 12                     picks the melody notes
//   swing 0.3                   off-beat sixteenths come 0.3 of a sixteenth late (0..0.75)
//   drums NAME kick=x...x... snare=....x... hat=x.x.x.x.   sixteenth steps, 'x' = hit
//   bass NAME x.x-x.x-          'x' new note (chord root), '-' holds it, '.' rests
//   lead NAME x-x-x---x.x.x---  the same for the lead; its notes become the map's blocks
//   section NAME BARS chords=1,6,3,7 drums=NAME bass=NAME lead=NAME [gold]
//
// Patterns are any multiple of 16 steps long and loop over their section; chords are scale
// degrees, one per bar, looping too. Sections play in the order written.
#include "tools/synth/Score.h"

#include <sstream>
#include <stdexcept>

namespace synth {

namespace {

int NoteOf(const std::string& name) {
    static const std::map<std::string, int> kNotes = {
        {"C", 0},  {"C#", 1}, {"Db", 1}, {"D", 2},  {"D#", 3}, {"Eb", 3},  {"E", 4},   {"F", 5}, {"F#", 6},
        {"Gb", 6}, {"G", 7},  {"G#", 8}, {"Ab", 8}, {"A", 9},  {"A#", 10}, {"Bb", 10}, {"B", 11}};
    auto it = kNotes.find(name);
    if (it == kNotes.end()) throw std::runtime_error("unknown key note " + name);
    return it->second;
}

bool SplitKeyValue(const std::string& word, std::string& key, std::string& value) {
    auto eq = word.find('=');
    if (eq == std::string::npos) return false;
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

void CheckSteps(const std::string& pattern, const std::string& what) {
    if (pattern.empty() || pattern.size() % 16 != 0)
        throw std::runtime_error(what + " must be a multiple of 16 steps long");
}

}  // namespace

Score ParseScore(std::string_view text) {
    Score score;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // '#' opens a comment at the start of a line or after a space; "F#" stays a key.
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.erase(i);
                break;
            }
        }
        std::istringstream words(line);
        std::string head;
        if (!(words >> head)) continue;
        try {
            if (head == "bpm") {
                words >> score.bpm;
                if (!words || score.bpm < 40 || score.bpm > 300)
                    throw std::runtime_error("bpm must be 40..300");
            } else if (head == "length") {
                words >> score.length;
                if (!words || score.length < 4 || score.length > 600)
                    throw std::runtime_error("length must be 4..600 s");
            } else if (head == "key") {
                std::string note, mode;
                words >> note >> mode;
                score.root = 48 + NoteOf(note);
                if (mode == "minor")
                    score.minor = true;
                else if (mode == "major")
                    score.minor = false;
                else
                    throw std::runtime_error("key mode must be major or minor");
            } else if (head == "difficulty") {
                words >> score.difficulty;
                if (!words || score.difficulty < 0 || score.difficulty > 4)
                    throw std::runtime_error("difficulty must be 0..4");
            } else if (head == "swing") {
                words >> score.swing;
                if (!words || score.swing < 0 || score.swing > 0.75)
                    throw std::runtime_error("swing must be 0..0.75");
            } else if (head == "seed") {
                words >> score.seed;
            } else if (head == "drums") {
                std::string name, word, key, value;
                words >> name;
                DrumPattern p;
                while (words >> word) {
                    if (!SplitKeyValue(word, key, value))
                        throw std::runtime_error("expected part=steps, got " + word);
                    CheckSteps(value, "drum part " + key);
                    if (key == "kick")
                        p.kick = value;
                    else if (key == "snare")
                        p.snare = value;
                    else if (key == "hat")
                        p.hat = value;
                    else
                        throw std::runtime_error("unknown drum part " + key);
                }
                score.drums[name] = p;
            } else if (head == "bass" || head == "lead") {
                std::string name, steps;
                words >> name >> steps;
                CheckSteps(steps, head + " pattern " + name);
                (head == "bass" ? score.bass : score.lead)[name] = steps;
            } else if (head == "section") {
                Section s;
                words >> s.name >> s.bars;
                if (!words || s.bars < 1) throw std::runtime_error("section needs a name and a bar count");
                std::string word, key, value;
                while (words >> word) {
                    if (word == "gold") {
                        s.gold = true;
                        continue;
                    }
                    if (!SplitKeyValue(word, key, value)) throw std::runtime_error("unexpected " + word);
                    if (key == "chords") {
                        std::istringstream list(value);
                        std::string degree;
                        while (std::getline(list, degree, ',')) {
                            int d = std::stoi(degree);
                            if (d < 1 || d > 7) throw std::runtime_error("chord degrees are 1..7");
                            s.chords.push_back(d);
                        }
                    } else if (key == "drums") {
                        if (!score.drums.count(value)) throw std::runtime_error("no drums named " + value);
                        s.drums = value;
                    } else if (key == "bass") {
                        if (!score.bass.count(value)) throw std::runtime_error("no bass named " + value);
                        s.bass = value;
                    } else if (key == "lead") {
                        if (!score.lead.count(value)) throw std::runtime_error("no lead named " + value);
                        s.lead = value;
                    } else {
                        throw std::runtime_error("unknown section setting " + key);
                    }
                }
                if (s.chords.empty()) s.chords = {1};
                score.sections.push_back(s);
            } else {
                throw std::runtime_error("unknown statement " + head);
            }
        } catch (const std::invalid_argument&) {
            throw std::runtime_error("line " + std::to_string(number) + ": not a number");
        } catch (const std::out_of_range&) {
            throw std::runtime_error("line " + std::to_string(number) + ": number out of range");
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
        }
    }
    if (score.sections.empty()) throw std::runtime_error("a score needs at least one section");
    return score;
}

}  // namespace synth
