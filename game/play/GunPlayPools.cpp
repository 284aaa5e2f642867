#include "game/play/GunPlayPools.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/base/PoolManager.h"
#include "game/play/GunPickupSpawner.h"

namespace {

constexpr const char* kGames = "Prefabs/Games";
constexpr const char* kEffect = "Prefabs/Effect";

// How long each kind of object is out, taken on the long side so a frame's lateness never makes a
// pool come up one short:
constexpr float kSpawnLead = 3.5f;   // a block is taken this long before its time (the session's lead)
constexpr float kMissedStay = 2.1f;  // a missed block leaves the road 2 s after its time
constexpr float kHitWindow = 0.5f;   // a hit lands at most this long after the entry's time
constexpr float kEffectStay = 1.1f;  // hit effects and pickup bursts go back 1 s after their block
constexpr float kLabelStay = 1.0f;   // judgement labels return themselves after 0.6 s
constexpr float kSlack = 0.1f;

// Objects out at once at the busiest moment: each interval holds `weight` objects from its start
// to its end.
struct Out {
    float from, to;
    int weight;
};
int Peak(std::vector<Out> spans) {
    std::vector<std::pair<float, int>> edges;
    edges.reserve(spans.size() * 2);
    for (const Out& s : spans) {
        edges.emplace_back(s.from, s.weight);
        edges.emplace_back(s.to + kSlack, -s.weight);
    }
    // At one moment, objects taken count before objects returned.
    std::sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    int now = 0, peak = 0;
    for (const auto& [at, d] : edges) peak = std::max(peak, now += d);
    return peak;
}

bool IsLong(const NodeData& e) {
    return e.type == eBlockType::Long;
}
float LastMoment(const NodeData& e) {
    return IsLong(e) ? e.endTime : e.time;
}
// Hits one entry scores: a tap once, a hold on every sixteenth while held and once more as it ends.
int Hits(const NodeData& e, float sixteenth) {
    if (!IsLong(e)) return 1;
    return static_cast<int>(std::ceil(std::max(0.f, e.endTime - e.startTime) / sixteenth)) + 2;
}
// Hold hits are spread over the hold; a second's worth of them is out at once at most.
int HitsPerSecond(const NodeData& e, float sixteenth) {
    return IsLong(e) ? std::min(Hits(e, sixteenth), static_cast<int>(std::ceil(1 / sixteenth)) + 2) : 1;
}

}  // namespace

std::vector<GunPoolFill> GunPlayPools::Base() {
    // What a play takes from its pools in the first seconds.
    return {
        {"block2D", kGames, 10, 0},     {"block_long", kGames, 10, 0},  {"Star", kGames, 1, 0},
        {"good_ui", kEffect, 10, 1},    {"perfect_ui", kEffect, 40, 1}, {"miss_ui", kEffect, 5, 1},
        {"target_hit", kEffect, 40, 1}, {"muzzlefire1", kEffect, 1, 1}, {"muzzlefire2", kEffect, 1, 1},
        {"muzzlefire3", kEffect, 1, 1}, {"muzzlefire4", kEffect, 1, 1}, {"muzzlefire5", kEffect, 1, 1},
    };
}

std::vector<GunPoolFill> GunPlayPools::Plan(const std::vector<NodeData>& entries, int diamonds, int bpm) {
    const float sixteenth = 60.f / (static_cast<float>(bpm > 0 ? bpm : 120) * 4.f);
    std::vector<Out> blocks[4], hitFx, labels, misses, starFx, pickupFx;
    auto blockSlot = [](eBlockType t) {
        return t == eBlockType::Long ? 1 : t == eBlockType::Star ? 2 : t == eBlockType::Key ? 3 : 0;
    };
    for (const NodeData& e : entries) {
        const float start = IsLong(e) ? e.startTime : e.time;
        const float last = LastMoment(e);
        blocks[blockSlot(e.type)].push_back({e.time - kSpawnLead, last + kMissedStay, 1});
        // Every hit takes a hit effect (kept until the block goes, then a second more) and a label.
        hitFx.push_back({start, last + kHitWindow + kEffectStay, Hits(e, sixteenth)});
        labels.push_back({start, last + kHitWindow + kLabelStay, HitsPerSecond(e, sixteenth)});
        if (e.type != eBlockType::Gold && e.type != eBlockType::Key)
            misses.push_back({last, last + kHitWindow + kLabelStay, 1});
        if (e.type == eBlockType::Star) starFx.push_back({e.time, e.time + kHitWindow + kEffectStay, 1});
    }
    std::vector<int> withDiamond;
    GunPickupSpawner::Plan(entries, diamonds, withDiamond);
    for (const NodeData& e : entries) {
        if (!std::binary_search(withDiamond.begin(), withDiamond.end(), e.index)) continue;
        pickupFx.push_back({e.time, e.time + kHitWindow + kEffectStay, 1});
    }

    std::vector<GunPoolFill> fills = Base();
    auto atLeast = [&fills](const char* name, const char* path, int count, float expansionTime) {
        if (count <= 0) return;
        for (GunPoolFill& f : fills) {
            if (f.name == name) {
                f.count = std::max(f.count, count);
                return;
            }
        }
        fills.push_back({name, path, count, expansionTime});
    };
    for (eBlockType t : {eBlockType::Normal, eBlockType::Long, eBlockType::Star, eBlockType::Key})
        atLeast(GunPlayPools::BlockTemplate(t), kGames, Peak(blocks[blockSlot(t)]), 0);
    const int labelPeak = Peak(labels);
    // Which judgement a hit gets is the player's: either label may be wanted for every hit.
    atLeast("good_ui", kEffect, labelPeak, 1);
    atLeast("perfect_ui", kEffect, labelPeak, 1);
    atLeast("miss_ui", kEffect, Peak(misses), 1);
    atLeast("target_hit", kEffect, Peak(hitFx), 1);
    atLeast("Star_Hit", kEffect, Peak(starFx), 0);
    // A pickup, taken or not, stays on the road hidden until the play closes: one each.
    atLeast("Diamond", kGames, static_cast<int>(withDiamond.size()), 0);
    atLeast("Diamond_Hit", kEffect, Peak(pickupFx), 0);
    // One death per play at a time; its burst should not be built at the moment the player loses.
    atLeast("DeathFX", kEffect, 1, 0);
    return fills;
}

void GunPlayPools::FillPools(const std::vector<GunPoolFill>& fills) {
    for (const GunPoolFill& f : fills) PoolManager::FillTo(f.name, f.count, f.expansionTime, f.path);
}

const char* GunPlayPools::BlockTemplate(eBlockType type) {
    switch (type) {
        case eBlockType::Long:
            return "block_long";
        case eBlockType::Star:
            return "Star";
        case eBlockType::Key:
            return "Key";
        default:
            return "block2D";
    }
}
