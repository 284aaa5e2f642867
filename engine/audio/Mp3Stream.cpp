#include "engine/audio/Mp3Stream.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mpg123.h"

#include <mpg123.h>

namespace engine::detail {
namespace {

constexpr int64_t kChunk = 4096;  // source frames decoded at a time

// Mixer frames for `frames` at `rate`: what AudioClip's conversion makes of a whole decode.
int64_t MixerFrames(int64_t frames, long rate) {
    if (rate == AudioClip::kRate) return frames;
    const double step = static_cast<double>(rate) / AudioClip::kRate;
    return static_cast<int64_t>(static_cast<double>(frames) / step);
}

}  // namespace

std::shared_ptr<const Mp3Source> ScanMp3(Bytes bytes, std::string* why) {
    auto fail = [why](std::string text) -> std::shared_ptr<const Mp3Source> {
        if (why) *why = std::move(text);
        return nullptr;
    };
    auto source = std::make_shared<Mp3Source>();
    source->bytes = std::move(bytes);
    Mpg123Handle h;
    if (!h.h) return fail("the MP3 decoder could not start");
    UseOurFormat(h.h);
    MemoryFile file{source->bytes, 0};
    if (!OpenMemory(h, file)) return fail("not an MP3 file");
    int encoding = 0;
    if (mpg123_getformat(h.h, &source->rate, &source->channels, &encoding) != MPG123_OK ||
        source->channels <= 0)
        return fail("not an MP3 file (no audio frames found)");
    // Every frame header counted (exact length, and an index for seeking to the sample).
    if (mpg123_scan(h.h) != MPG123_OK) return fail("not an MP3 file (it does not scan)");
    const off_t length = mpg123_length(h.h);
    if (length <= 0) return fail("not an MP3 file (no audio frames found)");
    source->sourceFrames = length;
    off_t* offsets = nullptr;
    off_t step = 0;
    size_t fill = 0;
    if (mpg123_index(h.h, &offsets, &step, &fill) == MPG123_OK && offsets) {
        source->index.assign(offsets, offsets + fill);
        source->indexStep = step;
    }
    source->frames = MixerFrames(source->sourceFrames, source->rate);
    return source;
}

Mp3Reader::Mp3Reader(std::shared_ptr<const Mp3Source> source)
    : source_(std::move(source)), handle_(std::make_unique<Mpg123Handle>()), file_(std::make_unique<MemoryFile>()) {
    if (!source_ || !handle_->h) return;
    UseOurFormat(handle_->h);
    // Frames decoded ahead of a seek point, to refill the bit reservoir and the filter banks: a
    // seek then lands on the samples a decode from the start makes (bit for bit at the rates our
    // songs come in; within a unit of the last place for low-rate files, whose frames are short).
    mpg123_param(handle_->h, MPG123_PREFRAMES, 16, 0);
    file_->bytes = source_->bytes;
    if (!OpenMemory(*handle_, *file_)) return;
    // The index made once for the clip: no scan of the whole file per reader.
    if (!source_->index.empty())
        mpg123_set_index(handle_->h, const_cast<off_t*>(source_->index.data()), source_->indexStep,
                         source_->index.size());
    long rate = 0;
    int channels = 0, encoding = 0;
    ok_ = mpg123_getformat(handle_->h, &rate, &channels, &encoding) == MPG123_OK;
    pcm_.reserve(static_cast<size_t>(4 * kChunk * source_->channels));
    scratch_.resize(static_cast<size_t>(kChunk * source_->channels));
}

Mp3Reader::~Mp3Reader() {
    handle_.reset();  // closes the decoder before the file it reads goes
}

void Mp3Reader::Need(int64_t from, int64_t to) {
    const int ch = source_->channels;
    to = std::min(to, source_->sourceFrames);
    // Behind what is held, or far ahead of it: the decoder goes there. Close ahead it decodes on.
    if (from < begin_ || from > decoded_ + kChunk) {
        const off_t at = mpg123_seek(handle_->h, static_cast<off_t>(from), SEEK_SET);
        pcm_.clear();
        begin_ = decoded_ = at >= 0 ? static_cast<int64_t>(at) : source_->sourceFrames;
    }
    // What lies before `from` is done with; it goes once it outweighs what is kept.
    const int64_t drop = std::min(from, decoded_) - begin_;
    if (drop > kChunk) {
        pcm_.erase(pcm_.begin(), pcm_.begin() + drop * ch);
        begin_ += drop;
    }
    while (decoded_ < to) {
        size_t done = 0;
        const int r = mpg123_read(handle_->h, reinterpret_cast<unsigned char*>(scratch_.data()),
                                  scratch_.size() * sizeof(int16_t), &done);
        const size_t samples = done / sizeof(int16_t);
        if (samples > 0) {
            const size_t at = pcm_.size();
            pcm_.resize(at + samples);
            ToFloat(scratch_.data(), samples, pcm_.data() + at);
            decoded_ += static_cast<int64_t>(samples) / ch;
        }
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK || samples == 0) break;  // the end, or a damaged tail: silence from here
    }
}

float Mp3Reader::Sample(int64_t frame, int channel) const {
    const int ch = source_->channels;
    const int64_t i = frame - begin_;
    if (i < 0 || i >= decoded_ - begin_) return 0;
    return pcm_[static_cast<size_t>(i * ch + std::min(channel, ch - 1))];
}

int64_t Mp3Reader::Read(int64_t position, float* out, int64_t count) {
    if (!ok_ || position < 0) return 0;
    count = std::max<int64_t>(0, std::min(count, source_->frames - position));
    if (count == 0) return 0;
    if (source_->rate == AudioClip::kRate) {
        Need(position, position + count);
        for (int64_t o = 0; o < count; ++o) {
            out[o * 2] = Sample(position + o, 0);
            out[o * 2 + 1] = Sample(position + o, 1);
        }
        return count;
    }
    // The same linear interpolation as a whole decode brought to the mixer's rate.
    const double step = static_cast<double>(source_->rate) / AudioClip::kRate;
    const int64_t last = source_->sourceFrames - 1;
    const auto first = static_cast<int64_t>(static_cast<double>(position) * step);
    const auto end = static_cast<int64_t>(static_cast<double>(position + count - 1) * step) + 2;
    Need(first, end);
    for (int64_t o = 0; o < count; ++o) {
        const double pos = static_cast<double>(position + o) * step;
        const auto i = static_cast<int64_t>(pos);
        const auto t = static_cast<float>(pos - static_cast<double>(i));
        const int64_t j = std::min(i + 1, last);
        for (int c = 0; c < 2; ++c) out[o * 2 + c] = Sample(i, c) * (1 - t) + Sample(j, c) * t;
    }
    return count;
}

}  // namespace engine::detail
