/*
 * Turns one sound file into a PreparedSong by running the same reader over it several times.
 * Prepare refuses on cheap grounds first (path, opening, declared length), then Listen measures
 * loudness, true length and fingerprint, LimitedLoudness searches for a gain when the peaks leave
 * too little room, and a last pass feeds the analyser, a second meter and the encoder with
 * identical samples. Each pass after the first depends on a Rewind and on the figures Listen left
 * in Heard. Failures travel up as an ImportOutcome built by Fail. Same decides between duplicate
 * and replacement, both inside Prepare and later for CheckSame.
 */
#include "game/song/GunSongImport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

#include "engine/audio/analysis/AudioAnalysis.h"
#include "engine/audio/analysis/Fingerprint.h"
#include "engine/audio/analysis/Loudness.h"
#include "engine/audio/media/AudioFileReader.h"
#include "engine/audio/media/Mp3Writer.h"
#include "engine/text/Utf8.h"
#include "game/beatmap/BeatMapCheck.h"
#include "game/song/GunBeatMapMaker.h"

namespace fs = std::filesystem;
using engine::media::AudioFileReader;

namespace {

// The trailing 0 is duplicateOf; Same fills it in afterwards for a duplicate.
ImportOutcome Fail(ImportProblem p, std::string detail) {
    return {p, std::move(detail), 0};
}

// Drops the fraction and has no hours: 905.7 gives "15:05", 3725 gives "62:05". Negative input
// gives "0:00".
std::string Clock(double seconds) {
    const int s = static_cast<int>(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// What is at the path, before anything tries to read it as sound.
ImportOutcome CheckPath(const fs::path& file) {
    // The error_code overload keeps a bad path from throwing. A missing file can show up as an
    // error code or as a not-found status, and both end as NotFound; other codes, such as a denied
    // parent folder, end as Unreadable.
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec || !fs::exists(st)) {
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            return Fail(ImportProblem::Unreadable, file.string() + " cannot be read (" + ec.message() + ")");
        return Fail(ImportProblem::NotFound, "there is no file " + file.string());
    }
    if (fs::is_directory(st))
        return Fail(ImportProblem::NotAFile, file.string() + " is a folder, not a sound file");
    if (!fs::is_regular_file(st))
        return Fail(ImportProblem::NotAFile, file.string() + " is not a regular file");
    // A file's status can be had without the right to read it, so only opening it shows whether it
    // is readable. The stream closes on return.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Fail(ImportProblem::Unreadable,
                    file.string() + " cannot be read (" + std::strerror(errno) + ")");
    return {};
}

std::string DescribeDamage(const fs::path& file, const std::vector<engine::media::DamagedSpan>& damage) {
    std::string spans;
    double missing = 0;
    // Names at most three places, so a badly broken file still gives a short message: five breaks
    // read as "0:12, 1:40, 2:05 and 2 more".
    for (size_t i = 0; i < damage.size() && i < 3; ++i) {
        if (i) spans += ", ";
        spans += Clock(damage[i].from);
        missing += damage[i].seconds;
    }
    if (damage.size() > 3) spans += " and " + std::to_string(damage.size() - 3) + " more";
    return file.string() + " is damaged: its sound breaks off at " + spans + " (about " + Seconds(missing) +
           " missing); repair or replace the file and import it again";
}

// Maps each stage's own progress onto one 0..1 scale and carries the cancel flag. It holds a
// reference to the callback, so it must not outlive the function given to Prepare. Both the
// callback and the flag may be absent.
class Progress {
public:
    Progress(const std::function<void(float)>& fn, const std::atomic<bool>* cancel)
        : fn_(fn), cancel_(cancel) {}
    // Within the stage [from, to), `done` of `of`.
    void Report(float from, float to, double done, double of) {
        if (!fn_) return;
        // Half of a 900 s song in the stage 0.02..0.3 gives 0.02 + 0.28 * 0.5 = 0.16. An unknown
        // total (0 or less) stays at the stage's start instead of dividing by zero.
        const float f = from + (to - from) * static_cast<float>(of > 0 ? std::min(1.0, done / of) : 0);
        // Passes on steps of at least half a percent, so the callback is not run for each piece.
        // Exactly 1 gets through whatever came before, and last_ starts at -1 so the first 0 does
        // too.
        if (f >= last_ + 0.005f || f == 1.f) {
            last_ = f;
            fn_(std::clamp(f, 0.f, 1.f));
        }
    }
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

private:
    const std::function<void(float)>& fn_;
    const std::atomic<bool>* cancel_;
    float last_ = -1;
};

// The first pass: how loud the song is, its fingerprint, how long it truly decodes.
struct Heard {
    // Both defaults fall under Prepare's silence limits (-60 LUFS and a sample peak of 1e-4).
    float lufs = -70, truePeakDb = -120, samplePeak = 0;
    double seconds = 0;
    std::string fingerprint;
};

// Returns false only when cancelled, and h is then left unfilled. `expected` is the declared
// length and serves the progress display alone; h.seconds comes from the frames really decoded.
bool Listen(AudioFileReader& reader, Progress& progress, double expected, Heard& h) {
    engine::analysis::LoudnessMeter meter;
    engine::analysis::FingerprintMaker fingerprint;
    std::vector<float> piece;
    size_t frames = 0;
    while (reader.Read(piece)) {
        if (progress.cancelled()) return false;
        meter.Add(piece);
        fingerprint.Add(piece);
        // Samples are interleaved stereo, so two floats make one frame.
        frames += piece.size() / 2;
        progress.Report(0.02f, 0.3f, static_cast<double>(frames) / engine::media::kRate, expected);
        // Past the longest song there is no need to hear the rest.
        if (static_cast<double>(frames) / engine::media::kRate > GunSongImport::kLongest + 1) break;
    }
    h.lufs = meter.lufs();
    h.truePeakDb = meter.truePeakDb();
    h.samplePeak = meter.samplePeak();
    h.seconds = static_cast<double>(frames) / engine::media::kRate;
    h.fingerprint = fingerprint.Finish();
    return true;
}

// How loud the song comes out of the limiter at `gainDb`: a pass without encoding.
float LimitedLoudness(AudioFileReader& reader, float gainDb, const Progress& progress) {
    engine::analysis::LoudnessMeter meter;
    engine::analysis::PeakLimiter limiter(gainDb, GunSongImport::kCeilingDb);
    std::vector<float> piece, out;
    // The pass before left the reader at its end. The -70 returned here and on cancel is no
    // measurement; Prepare tests for cancel before it uses the value.
    if (!reader.Rewind()) return -70;
    while (reader.Read(piece)) {
        if (progress.cancelled()) return -70;
        limiter.Process(piece, out);
        meter.Add(out);
    }
    // The limiter still holds the end of the song after the last piece; without the flush that
    // tail would go unmeasured.
    limiter.Flush(out);
    meter.Add(out);
    return meter.lufs();
}

// Returns the first match in list order, as a pointer into `known` that is good only while that
// vector stands unchanged. A recording without a fingerprint matches nothing.
const KnownSong* SameRecording(const std::vector<KnownSong>& known, const std::string& fingerprint,
                               double seconds, int difficulty) {
    if (fingerprint.empty()) return nullptr;
    for (const KnownSong& k : known) {
        // Cheap tests first, to spare the fingerprint comparison: against a kept song of 200 s,
        // one of 204 s is compared and one of 206 s is skipped.
        if (k.difficulty != difficulty || std::abs(k.duration - seconds) > 5) continue;
        if (engine::analysis::FingerprintSimilarity(k.fingerprint, fingerprint) >=
            engine::analysis::kSameRecording)
            return &k;
    }
    return nullptr;
}

ImportOutcome Same(const ImportRequest& req, const std::vector<KnownSong>& known,
                   const std::string& fingerprint, double seconds, int& replaces) {
    // Cleared first because CheckSame runs this again on a prepared song: if the song to be
    // replaced has been removed meanwhile, its old id must not survive.
    replaces = 0;
    // Clamped just as Prepare clamps the difficulty it stores, so the comparison uses the value
    // the song will really have.
    const int difficulty =
        std::clamp(req.difficulty, GunBeatMapMaker::kMinDifficulty, GunBeatMapMaker::kMaxDifficulty);
    const KnownSong* same = SameRecording(known, fingerprint, seconds, difficulty);
    if (!same) return {};
    if (req.replace) {
        replaces = same->id;
        return {};
    }
    ImportOutcome o = Fail(ImportProblem::Duplicate, req.file.string() + " is the same recording as song " +
                                                         std::to_string(same->id) + ", \"" + same->title +
                                                         "\", at the same difficulty");
    o.duplicateOf = same->id;
    return o;
}

}  // namespace

const char* GunSongImport::ProblemKey(ImportProblem p) {
    switch (p) {
        case ImportProblem::None:
            return "Song added";
        case ImportProblem::NotFound:
            return "Import missing";
        case ImportProblem::NotAFile:
            return "Import not a file";
        case ImportProblem::Unreadable:
            return "Import unreadable";
        case ImportProblem::NotAudio:
            return "Import not audio";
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
        case ImportProblem::Duplicate:
            return "Import duplicate";
        case ImportProblem::NotSaved:
            return "Import not saved";
        case ImportProblem::Cancelled:
            return "Import cancelled";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new problem has no key.
    return "Import damaged";
}

const char* GunSongImport::ProblemText(ImportProblem p) {
    switch (p) {
        case ImportProblem::None:
            return "song added";
        case ImportProblem::NotFound:
            return "no such file";
        case ImportProblem::NotAFile:
            return "not a file";
        case ImportProblem::Unreadable:
            return "the file cannot be read";
        case ImportProblem::NotAudio:
            return "not a sound file";
        case ImportProblem::Damaged:
            return "the file is damaged";
        case ImportProblem::Silent:
            return "the file is silent";
        // This text and the next spell out kShortest and kLongest, so a change to either limit
        // needs a change here.
        case ImportProblem::TooShort:
            return "shorter than 10 seconds";
        case ImportProblem::TooLong:
            return "longer than 15 minutes";
        case ImportProblem::NoBeat:
            return "no beat could be found; --plain-beat maps it on its energy peaks instead";
        case ImportProblem::Duplicate:
            return "already one of your songs; --replace imports it in that song's place";
        case ImportProblem::NotSaved:
            return "the song could not be saved";
        case ImportProblem::Cancelled:
            return "cancelled";
    }
    return "";
}

// Copies everything, so the result can go to another thread while the song list changes.
std::vector<KnownSong> GunSongImport::Known() {
    std::vector<KnownSong> out;
    for (const MySong& s : GunMySongs::Songs())
        out.push_back({s.id, s.title, s.fingerprint, s.duration, s.difficulty});
    return out;
}

ImportOutcome GunSongImport::Prepare(const ImportRequest& req, PreparedSong& out,
                                     const std::function<void(float)>& progressFn,
                                     const std::atomic<bool>* cancel) {
    Progress progress(progressFn, cancel);
    progress.Report(0, 0, 0, 1);
    if (ImportOutcome bad = CheckPath(req.file); bad.problem != ImportProblem::None) return bad;
    const std::string name = req.file.string();

    std::string why;
    AudioFileReader::OpenError kind = AudioFileReader::OpenError::None;
    const auto reader = AudioFileReader::Open(req.file, &why, &kind);
    if (!reader)
        return Fail(kind == AudioFileReader::OpenError::Unreadable ? ImportProblem::Unreadable
                                                                   : ImportProblem::NotAudio,
                    name + ": " + why);
    // A file far too long is refused before an hour of it is decoded.
    if (reader->declaredSeconds() > kLongest + 1)
        return Fail(ImportProblem::TooLong, name + " lasts " + Clock(reader->declaredSeconds()));
    if (!reader->damage().empty())
        return Fail(ImportProblem::Damaged, DescribeDamage(req.file, reader->damage()));

    Heard heard;
    if (!Listen(*reader, progress, reader->declaredSeconds(), heard))
        return Fail(ImportProblem::Cancelled, "cancelled");
    // Asked again because breaks may come to light only while decoding. It stands before the
    // length tests so that a file cut short is reported as damaged, not as too short.
    if (!reader->damage().empty())
        return Fail(ImportProblem::Damaged, DescribeDamage(req.file, reader->damage()));
    // Must precede the next test, or a file that yields nothing would be called too short.
    if (heard.seconds <= 0) return Fail(ImportProblem::NotAudio, name + ": no sound in it decodes");
    if (heard.seconds < kShortest)
        return Fail(ImportProblem::TooShort, name + " lasts " + Seconds(heard.seconds));
    // No slack here: 900.5 s gets past the check on the declared length but fails this one.
    if (heard.seconds > kLongest)
        return Fail(ImportProblem::TooLong, name + " lasts " + Clock(heard.seconds));
    // Either sign is enough; a sample peak of 1e-4 is -80 dB below full scale.
    if (heard.lufs <= -60 || heard.samplePeak < 1e-4f)
        return Fail(ImportProblem::Silent, name + " is silent");

    // Needs the fingerprint from Listen, and comes before the expensive passes so that a duplicate
    // costs one decode. It also sets out.replaces.
    if (ImportOutcome same = Same(req, req.known, heard.fingerprint, heard.seconds, out.replaces);
        same.problem != ImportProblem::None)
        return same;

    // Loud songs are turned down by the game as they play; a quiet one is brought up by the game as
    // far as its peaks allow, and past that the stored sound itself is raised behind the limiter.
    float gainDb = kTargetLufs - heard.lufs;
    // A song at -20 LUFS needs +6 dB. With peaks at -9 dBTP it reaches -3 and is left alone; with
    // peaks at -3 it would reach +3, above the -1 ceiling, and goes through the limiter.
    out.limited = heard.truePeakDb + gainDb > kCeilingDb;
    if (out.limited) {
        // The limiter takes some loudness off the peaks it holds; the gain is raised by what the
        // last pass fell short, until it is within a few tenths of the target.
        for (int pass = 0; pass < 4; ++pass) {
            const float got = LimitedLoudness(*reader, gainDb, progress);
            if (progress.cancelled()) return Fail(ImportProblem::Cancelled, "cancelled");
            progress.Report(0.3f, 0.4f, pass + 1, 4);
            if (std::abs(got - kTargetLufs) <= 0.3f) break;
            // The shortfall is added decibel for decibel: a result of -14.8 at +6 dB makes the
            // next try +6.8. After a fourth miss the corrected gain is used without another trial,
            // and `stored` measures what came of it.
            gainDb += kTargetLufs - got;
        }
    }

    // The last pass: the beat map's analysis, at the game's level, and the MP3 the game will play.
    const bool encode = out.limited || !reader->isMp3();
    // Stays null for an MP3 that needs no limiting; its own bytes are then kept, which avoids a
    // second lossy encoding.
    std::unique_ptr<engine::media::Mp3Writer> writer;
    if (encode && !(writer = engine::media::Mp3Writer::Create(&why)))
        return Fail(ImportProblem::NotSaved, why);
    engine::analysis::Options options;
    options.targetLufs = kTargetLufs;
    // Limited sound already carries its gain, so the analyser adds none; otherwise it applies
    // gainDb itself, as the samples it gets are still at the file's level.
    engine::analysis::Analyser analyser(options, out.limited ? 0.f : gainDb);
    std::optional<engine::analysis::PeakLimiter> limiter;
    if (out.limited) limiter.emplace(gainDb, kCeilingDb);
    engine::analysis::LoudnessMeter stored;
    if (!reader->Rewind()) return Fail(ImportProblem::Unreadable, name + " could not be read a second time");
    std::vector<float> piece, limitedPiece;
    size_t frames = 0;
    // One way in for all three, so the beat map, the measured loudness and the MP3 rest on the
    // same samples.
    auto take = [&](const std::vector<float>& sound) {
        analyser.Add(sound);
        stored.Add(sound);
        if (writer) writer->Add(sound);
    };
    while (reader->Read(piece)) {
        if (progress.cancelled()) return Fail(ImportProblem::Cancelled, "cancelled");
        frames += piece.size() / 2;
        if (limiter) {
            limiter->Process(piece, limitedPiece);
            take(limitedPiece);
        } else {
            take(piece);
        }
        progress.Report(0.4f, 0.95f, static_cast<double>(frames) / engine::media::kRate, heard.seconds);
    }
    // Without this the end of the song would be missing from both the map and the MP3.
    if (limiter) {
        limiter->Flush(limitedPiece);
        take(limitedPiece);
    }
    if (writer && !writer->Finish()) return Fail(ImportProblem::NotSaved, "the MP3 encoder failed");
    engine::analysis::Analysis a = analyser.Finish();
    // The analysis reports the source file's loudness and peak, not those of the limited sound
    // just analysed.
    a.loudnessLufs = heard.lufs;
    a.peak = heard.samplePeak;
    // What the game still applies: all of it for a song kept as it was, what the limited pass
    // fell short by (a few tenths at most) for one raised behind the limiter.
    a.gainDb = out.limited ? std::min(0.f, kTargetLufs - stored.lufs()) : gainDb;
    // For a limited song the gain can only turn down: stored at -13.8 it gets -0.2 and plays at
    // -14, stored at -14.2 it gets 0 and stays there. An unlimited song at -20 with +6 plays at
    // -14.
    out.loudnessLufs = stored.lufs() + a.gainDb;
    if (!a.hasBeat() && !req.plainBeat) return Fail(ImportProblem::NoBeat, name + " has no steady beat");

    const auto rows = GunBeatMapMaker::Make(a, req.difficulty, req.plainBeat);
    out.beatMap = GunBeatMapMaker::ToJson(rows);
    out.blocks = static_cast<int>(rows.size());
    // What the game saves must pass what the pack tool asks of shipped content.
    const auto problems = CheckBeatMap(out.beatMap);
    // A map of fewer than two rows is refused even when CheckBeatMap finds nothing wrong.
    if (!problems.empty() || rows.size() < 2)
        return Fail(
            ImportProblem::Damaged,
            "the beat map came out unplayable: " +
                (problems.empty() ? std::string("no blocks") : DescribeBeatMapProblem(problems.front())));

    if (writer) {
        out.mp3 = std::move(writer->bytes());
    } else {
        const auto bytes = reader->mp3Bytes();
        out.mp3.assign(bytes.begin(), bytes.end());
    }
    MySong& s = out.song;
    s.source = engine::text::CleanLine(req.file.filename().string(), kLongestTag);
    const std::string title =
        engine::text::CleanLine(req.title.empty() ? reader->tags().title : req.title, kLongestTag);
    // The title falls back in steps: the request's, the tag's, then the file name without its
    // extension. The artist has no such last step and may stay empty.
    s.title = !title.empty() ? title : engine::text::CleanLine(req.file.stem().string(), kLongestTag);
    s.artist = engine::text::CleanLine(req.artist.empty() ? reader->tags().artist : req.artist, kLongestTag);
    s.difficulty =
        std::clamp(req.difficulty, GunBeatMapMaker::kMinDifficulty, GunBeatMapMaker::kMaxDifficulty);
    s.gainDb = a.gainDb;
    s.bpm = req.plainBeat ? 0 : a.bpm;
    s.duration = heard.seconds;
    s.fingerprint = heard.fingerprint;
    s.format = reader->format();
    // The preview plays the first section that is not the opening, or a third into the song.
    s.previewStart = static_cast<float>(a.sections.empty() ? heard.seconds / 3 : a.sections.front());
    // The preview lasts up to 15 s and ends within the song: in a 200 s song a section at 190
    // starts it at 185, and a 12 s song plays from 0 to 12.
    s.previewStart = std::min(s.previewStart, static_cast<float>(std::max(0.0, heard.seconds - 15)));
    s.previewEnd = std::min(s.previewStart + 15.f, static_cast<float>(heard.seconds));
    // Moved only now, since the gain, tempo and sections are read from it above.
    out.analysis = std::move(a);
    progress.Report(1, 1, 1, 1);
    return {};
}

ImportOutcome GunSongImport::CheckSame(const ImportRequest& request, PreparedSong& prepared,
                                       const std::vector<KnownSong>& known) {
    return Same(request, known, prepared.song.fingerprint, prepared.song.duration, prepared.replaces);
}

// Uses request.known as given, so a caller who wants duplicates caught or replaced must fill it,
// for example from Known(). `song` is written only on success.
ImportOutcome GunSongImport::Import(const ImportRequest& request, MySong& song,
                                    const std::function<void(float)>& progress) {
    PreparedSong prepared;
    ImportOutcome outcome = Prepare(request, prepared, progress);
    if (outcome.problem != ImportProblem::None) return outcome;
    std::string error;
    auto stored = GunMySongs::Add(prepared.song, prepared.mp3, prepared.beatMap, error, prepared.replaces);
    if (!stored) return Fail(ImportProblem::NotSaved, error);
    song = *stored;
    return outcome;
}
