/*
 * Turns up to 120 seconds of stereo sound into a text print and scores how alike two prints are.
 * The constructor starts a Chromaprint stream, Add feeds it 16-bit samples until the quota is
 * full, and Finish, called after the last Add, closes it and copies the text out. Comparing needs
 * no maker: both texts are decoded to 32-bit items and one is slid along the other.
 */
#include "engine/audio/analysis/Fingerprint.h"

#include <chromaprint.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine::analysis {

namespace {
constexpr size_t kFrames = 120 * 44100;

// Text that won't decode gives an empty list, which the comparison scores as 0.
std::vector<uint32_t> Raw(const std::string& encoded) {
    if (encoded.empty()) return {};
    uint32_t* raw = nullptr;
    int size = 0, algorithm = 0;
    if (!chromaprint_decode_fingerprint(encoded.data(), static_cast<int>(encoded.size()), &raw, &size,
                                        &algorithm, 1) ||
        !raw)
        return {};
    std::vector<uint32_t> out(raw, raw + size);
    chromaprint_dealloc(raw);
    return out;
}
}  // namespace

struct FingerprintMaker::State {
    ChromaprintContext* ctx = nullptr;
    size_t fed = 0;
    bool ok = false;
    std::vector<int16_t> pcm;
};

FingerprintMaker::FingerprintMaker() : s_(std::make_unique<State>()) {
    s_->ctx = chromaprint_new(CHROMAPRINT_ALGORITHM_DEFAULT);
    s_->ok = s_->ctx && chromaprint_start(s_->ctx, 44100, 2);
}

FingerprintMaker::~FingerprintMaker() {
    if (s_->ctx) chromaprint_free(s_->ctx);
}

void FingerprintMaker::Add(std::span<const float> stereo) {
    if (!s_->ok || s_->fed >= kFrames) return;
    // Can't wrap below zero, since a full quota has already returned; an odd last sample is
    // dropped.
    const size_t frames = std::min(stereo.size() / 2, kFrames - s_->fed);
    s_->pcm.resize(frames * 2);
    for (size_t i = 0; i < frames * 2; ++i)
        s_->pcm[i] = static_cast<int16_t>(std::lround(std::clamp(stereo[i], -1.f, 1.f) * 32767.f));
    // One failed feed clears `ok` for good: later pieces are ignored and Finish returns empty.
    s_->ok = chromaprint_feed(s_->ctx, s_->pcm.data(), static_cast<int>(frames * 2));
    s_->fed += frames;
}

std::string FingerprintMaker::Finish() {
    if (!s_->ok || !chromaprint_finish(s_->ctx)) return {};
    char* text = nullptr;
    if (!chromaprint_get_fingerprint(s_->ctx, &text) || !text) return {};
    std::string out(text);
    chromaprint_dealloc(text);
    return out;
}

double FingerprintSimilarity(const std::string& a, const std::string& b) {
    const std::vector<uint32_t> x = Raw(a), y = Raw(b);
    if (x.size() < 16 || y.size() < 16) return 0;
    double best = 0;
    // One item is about 0.12 s: a file with a second more or less at its start still lines up.
    for (long shift = -40; shift <= 40; ++shift) {
        size_t bits = 0, same = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const long j = static_cast<long>(i) + shift;
            if (j < 0 || j >= static_cast<long>(y.size())) continue;
            bits += 32;
            // XOR leaves a 1 for each differing bit, so items 4 bits apart add 28.
            same += 32 - static_cast<size_t>(std::popcount(x[i] ^ y[static_cast<size_t>(j)]));
        }
        // Overlaps under 16 items don't count, lest a short chance match win; two 16-item prints
        // meet only at shift 0.
        if (bits >= 32 * 16) best = std::max(best, static_cast<double>(same) / static_cast<double>(bits));
    }
    return best;
}

}  // namespace engine::analysis
