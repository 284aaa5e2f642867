// Where the diamonds of a play come from: a song promising D diamonds puts one diamond pickup on
// each of D tap entries spread evenly through its beat map, sitting on the block itself, so the aim
// that hits the block also touches the diamond. A good player therefore collects all D. Static;
// main thread only.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "game/beatmap/NodeData.h"

namespace engine {
class Transform;
}
class GunGameScene;

class GunPickupSpawner {
public:
    // The indices (sorted) of the entries that carry a diamond: `diamonds` of the tap entries
    // (Normal, Short, ChangeColor, Gold), the k-th at the middle of the k-th equal share.
    static void Plan(const std::vector<NodeData>& entries, int diamonds, std::vector<int>& out);
    // A "Diamond" pickup from its pool (folder "Prefabs/Games") on the entry's spot under `root`.
    static void SpawnDiamond(const NodeData& entry, engine::Transform* root, engine::Ref<GunGameScene> play);
    static void Clear();
};
