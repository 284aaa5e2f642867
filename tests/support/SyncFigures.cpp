/*
 * Simulates a play frame by frame: wall time advances, the card runs up to it and calls the device
 * clock back, and the play clock then steps toward the position that clock reports. The result is
 * compared with what the card says was really heard. Gaps near a stall or hitch are kept apart
 * from the rest, which feed the percentile.
 */
#include "tests/support/SyncFigures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/play/GunMusicSync.h"

namespace testing_support {

SyncFigures RunSync(const SyncScenario& s) {
    constexpr double kRate = SoundCardSim::kRate;
    std::mt19937 rng(s.card.seed + 1);
    std::uniform_real_distribution<double> frameJitter(-0.0005, 0.0005);
    // The song starts at wall time 1 s, in the next block the mixer fills; stalls and hitches are
    // given in song seconds.
    const double start = 1.0;
    SoundCardModel model = s.card;
    for (auto& st : model.stalls) st.at += start;
    engine::DeviceClock clock(SoundCardSim::kRate, model.threshold + model.block);
    SoundCardSim card(model, clock);

    card.RunUntil(start);
    // Everything handed over so far is silence, so this count is the index of the song's first
    // frame.
    const auto songStart = static_cast<double>(card.handed());

    struct Window {
        double from, resume, to;  // resume: when the held callback returns
        bool stall;
        int jumps = 0;
        bool irregular = false;
        double lastBad = -1;
    };
    std::vector<Window> windows;
    for (double h : s.hitches) windows.push_back({h, h, h + 1, false});
    for (const auto& st : s.card.stalls)
        windows.push_back({st.at, st.at + st.length, st.at + st.length + 1, true});

    GunMusicSync steer;
    SyncFigures f;
    std::vector<double> gaps;
    double wall = start, playClock = 0;
    while (playClock < s.length) {
        double frame = 1.0 / 60 + frameJitter(rng);
        // The frame that crosses the hitch becomes the long one. Wall time moves 0.25 s but dt is
        // capped at 0.1, leaving an unsteered clock 0.15 s further behind.
        for (double h : s.hitches)
            if (wall - start < h && wall - start + frame >= h) frame = 0.25;
        wall += frame;
        card.RunUntil(wall);
        const auto dt = static_cast<float>(std::min(frame, 0.1));  // the frame loop caps long frames
        const double heard = (static_cast<double>(clock.HeardFrame(wall)) - songStart) / kRate - s.offset;
        const double next = s.steer ? steer.Advance(playClock, dt, std::max(0.0, heard)) : playClock + dt;
        const double step = next - playClock;
        f.backwards = std::max(f.backwards, -step);
        playClock = next;
        // Truth comes from the card itself, not from the device clock, so errors in that clock's
        // estimate show up in the gap.
        const double truth = std::max(0.0, (card.HeardFrames(wall) - songStart) / kRate);
        const double gap = std::fabs(playClock - truth);
        const double t = wall - start;
        bool near = false;
        for (Window& w : windows) {
            if (t < w.from || t >= w.to) continue;
            near = true;
            const bool irregular = std::fabs(step - dt) > 0.001;
            // Counts only the change from regular to irregular: two odd frames, a normal one and
            // another odd one make two jumps.
            if (irregular && !w.irregular) ++w.jumps;
            w.irregular = irregular;
            if (t >= w.resume && gap > 0.002) w.lastBad = t;
        }
        if (near)
            f.worstNearEvent = std::max(f.worstNearEvent, gap);
        else
            gaps.push_back(gap);
    }
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        // The index stays below the size: 1000 gaps pick index 990, and a single gap picks 0.
        f.p99 = gaps[static_cast<size_t>(static_cast<double>(gaps.size()) * 0.99)];
        f.worst = gaps.back();
    }
    for (const Window& w : windows) {
        if (!w.stall) continue;
        // With a callback back at 40.1 s and the last gap over 2 ms at 40.3 s, settling took 0.2
        // s; no such gap gives 0.
        f.settle.push_back(w.lastBad < 0 ? 0 : w.lastBad - w.resume);
        f.jumps.push_back(w.jumps);
    }
    return f;
}

SyncScenario RealMachine(std::string name, double ppm) {
    SyncScenario s;
    s.name = std::move(name);
    s.card.ppm = ppm;
    s.card.doubledChance = 0.02;
    s.card.extraLatency = 0.030;
    s.card.stalls = {{40, 0.100}, {130, 0.250}};
    s.offset = 0.030;
    s.hitches = {90};
    return s;
}

}  // namespace testing_support
