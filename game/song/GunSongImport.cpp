#include "game/song/GunSongImport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mp3Info.h"
#include "engine/audio/analysis/AudioAnalysis.h"
#include "engine/text/Format.h"
#include "game/beatmap/BeatMapCheck.h"
#include "game/song/GunBeatMapMaker.h"

namespace {

// A length as a person reads it, to the tenth of a second ("2.0 s").
std::string Seconds(double s) {
    return engine::text::Format("{0:N1} s", s);
}

// Bytes of one MPEG audio frame whose header starts at `h`, or 0 when no valid header is there.
size_t FrameBytes(const uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;  // version 1 is reserved, layer 0 too
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static const int kRates[3] = {44100, 48000, 32000};
    static const int kBitrates[2][3][15] = {
        // MPEG 1: layer III, II, I
        {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}},
        // MPEG 2 and 2.5
        {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}}};
    const bool mpeg1 = version == 3;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kbps = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
    if (layer == 3) return static_cast<size_t>((12 * kbps * 1000 / rate + padding) * 4);
    const int perFrame = layer == 1 && !mpeg1 ? 72 : 144;
    return static_cast<size_t>(perFrame * kbps * 1000 / rate + padding);
}

// An MP3 starts with an ID3 tag, or holds two MPEG audio frames back to back within its first
// bytes. Anything else (a WAV, a picture, noise) is another kind of file, whatever its name says.
bool LooksLikeMp3(const std::vector<uint8_t>& b) {
    if (b.size() >= 3 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') return true;
    const size_t look = std::min<size_t>(b.size(), 8192);
    for (size_t i = 0; i + 4 <= look; ++i) {
        const size_t n = FrameBytes(&b[i]);
        if (n >= 24 && i + n + 4 <= b.size() && FrameBytes(&b[i + n])) return true;
    }
    return false;
}

ImportOutcome Fail(ImportProblem p, std::string detail) {
    return {p, std::move(detail)};
}

}  // namespace

const char* GunSongImport::ProblemKey(ImportProblem p) {
    switch (p) {
        case ImportProblem::None:
            return "Song added";
        case ImportProblem::NotMp3:
            return "Import not MP3";
        case ImportProblem::Damaged:
            return "Import damaged";
        case ImportProblem::Silent:
            return "Import silent";
        case ImportProblem::TooShort:
            return "Import too short";
        case ImportProblem::TooLong:
            return "Import too long";
        case ImportProblem::NoBeat:
            return "Import no beat";
        case ImportProblem::NotSaved:
            return "Import not saved";
        case ImportProblem::Cancelled:
            return "Import cancelled";
    }
    return "Import damaged";
}

const char* GunSongImport::ProblemText(ImportProblem p) {
    switch (p) {
        case ImportProblem::None:
            return "song added";
        case ImportProblem::NotMp3:
            return "not an MP3 file";
        case ImportProblem::Damaged:
            return "the file is damaged and does not play";
        case ImportProblem::Silent:
            return "the file is silent";
        case ImportProblem::TooShort:
            return "shorter than 10 seconds";
        case ImportProblem::TooLong:
            return "longer than 15 minutes";
        case ImportProblem::NoBeat:
            return "no beat could be found; --plain-beat maps it on its energy peaks instead";
        case ImportProblem::NotSaved:
            return "the song could not be saved";
        case ImportProblem::Cancelled:
            return "cancelled";
    }
    return "";
}

ImportOutcome GunSongImport::Prepare(const ImportRequest& req, PreparedSong& out,
                                     const std::function<void(float)>& progress,
                                     const std::atomic<bool>* cancel) {
    auto report = [&](float f) {
        if (progress) progress(std::clamp(f, 0.f, 1.f));
    };
    report(0);
    std::ifstream in(req.file, std::ios::binary);
    if (!in) return Fail(ImportProblem::NotMp3, "cannot read " + req.file.string());
    out.mp3.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!LooksLikeMp3(out.mp3)) return Fail(ImportProblem::NotMp3, req.file.string() + " is not an MP3 file");
    // A file far too long is refused before an hour of it is decoded into memory.
    const engine::Mp3Info info = engine::ReadMp3Info(out.mp3);
    if (info.seconds > kLongest)
        return Fail(ImportProblem::TooLong,
                    req.file.string() + " lasts " + Seconds(info.seconds));
    std::string why;
    const auto clip = engine::AudioClip::DecodeMp3(out.mp3, req.file.filename().string(), &why);
    if (!clip) return Fail(ImportProblem::Damaged, why);
    report(0.15f);
    const double seconds = clip->length();
    if (seconds < kShortest)
        return Fail(ImportProblem::TooShort, req.file.string() + " lasts " + Seconds(seconds));
    if (seconds > kLongest)
        return Fail(ImportProblem::TooLong, req.file.string() + " lasts " + Seconds(seconds));

    engine::analysis::Options options;
    options.cancel = cancel;
    options.progress = [&](float f) { report(0.15f + 0.8f * f); };
    const engine::analysis::Analysis a = engine::analysis::Analyse(clip->data(), options);
    if (a.cancelled) return Fail(ImportProblem::Cancelled, "cancelled");
    if (a.silent()) return Fail(ImportProblem::Silent, req.file.string() + " is silent");
    if (!a.hasBeat() && !req.plainBeat)
        return Fail(ImportProblem::NoBeat, req.file.string() + " has no steady beat");

    const auto rows = GunBeatMapMaker::Make(a, req.difficulty, req.plainBeat);
    out.beatMap = GunBeatMapMaker::ToJson(rows);
    out.blocks = static_cast<int>(rows.size());
    // What the game saves must pass what the pack tool asks of shipped content.
    const auto problems = CheckBeatMap(out.beatMap);
    if (!problems.empty() || rows.size() < 2)
        return Fail(
            ImportProblem::Damaged,
            "the beat map came out unplayable: " +
                (problems.empty() ? std::string("no blocks") : DescribeBeatMapProblem(problems.front())));

    MySong& s = out.song;
    s.source = req.file.filename().string();
    s.title = !req.title.empty() ? req.title : !info.title.empty() ? info.title : req.file.stem().string();
    s.artist = !req.artist.empty() ? req.artist : info.artist;
    s.difficulty =
        std::clamp(req.difficulty, GunBeatMapMaker::kMinDifficulty, GunBeatMapMaker::kMaxDifficulty);
    s.gainDb = a.gainDb;
    s.bpm = req.plainBeat ? 0 : a.bpm;
    s.duration = seconds;
    // The preview plays the first section that is not the opening, or a third into the song.
    s.previewStart = static_cast<float>(a.sections.empty() ? seconds / 3 : a.sections.front());
    s.previewStart = std::min(s.previewStart, static_cast<float>(std::max(0.0, seconds - 15)));
    s.previewEnd = std::min(s.previewStart + 15.f, static_cast<float>(seconds));
    report(1);
    return {};
}

ImportOutcome GunSongImport::Import(const ImportRequest& request, MySong& song,
                                    const std::function<void(float)>& progress) {
    PreparedSong prepared;
    ImportOutcome outcome = Prepare(request, prepared, progress);
    if (outcome.problem != ImportProblem::None) return outcome;
    std::string error;
    auto stored = GunMySongs::Add(prepared.song, prepared.mp3, prepared.beatMap, error);
    if (!stored) return Fail(ImportProblem::NotSaved, error);
    song = *stored;
    return outcome;
}
