/*
 * Planning and spawning are separate steps: Plan only picks entry indices from the beat map, and
 * SpawnDiamond later places one pooled pickup for an entry it is given. GunPlayPools::Plan runs
 * the same planning to size its pools.
 */
#include "game/play/GunPickupSpawner.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "game/base/PoolManager.h"
#include "game/play/CreateObjManager.h"
#include "game/play/CreateObjScriptBase.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunPlaySession.h"

namespace {
bool CarriesPickup(eBlockType type) {
    return type == eBlockType::Normal || type == eBlockType::Short || type == eBlockType::ChangeColor ||
           type == eBlockType::Gold;
}
}  // namespace

void GunPickupSpawner::Plan(const std::vector<NodeData>& entries, int diamonds, std::vector<int>& out) {
    out.clear();
    if (diamonds <= 0) return;
    std::vector<int> taps;
    for (const NodeData& e : entries)
        if (CarriesPickup(e.type)) taps.push_back(e.index);
    const size_t m = taps.size();
    // Never more diamonds than taps; with no taps d is 0, so the loop and its division are
    // skipped.
    const size_t d = std::min(static_cast<size_t>(diamonds), m);
    // With 10 taps and 3 diamonds this picks positions 1, 5 and 8.
    for (size_t k = 0; k < d; ++k) out.push_back(taps[(2 * k + 1) * m / (2 * d)]);
    // GunPlayPools::Plan finds entries in this list by binary search, which needs it sorted.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void GunPickupSpawner::SpawnDiamond(const NodeData& entry, engine::Transform* root,
                                    engine::Ref<GunGameScene> play) {
    engine::GameObject* obj = PoolManager::CreatePref("Diamond", "Prefabs/Games");
    if (!obj) return;
    obj->transform()->SetParent(root, false);
    GunGameScene* scene = play.get();
    const float roadWidth = scene ? scene->roadWidth : 3.f;
    // The same lateral mapping as the block it sits on.
    const float x = roadWidth * (((entry.posX - 0.5f) * GunPlaySession::DifficultyX + 0.5f) * 2.f - 1.f);
    // With roadWidth 3, posX 0.75 lands at 1.5 when DifficultyX is 1 and at 0.75 when it is 0.5.
    obj->transform()->SetLocalPosition({x, 0, -0.1f});
    if (auto* pickup = obj->GetComponent<CreateObjScriptBase>()) pickup->InitData(entry, 0, play);
}

void GunPickupSpawner::Clear() {
    CreateObjManager::Instance().Clear();
}
