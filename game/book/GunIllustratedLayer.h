// The collection book: one group per collectible kind (guns, gun fires, charms) with counters and
// entries, owned ones pictured, the others covered. Display only. Opened from the merge board,
// built fresh on every opening and destroyed by its close button. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine
class GunIllustratedGroup;

class GunIllustratedLayer : public LayerBase {
public:
    engine::Transform* groupRoot = nullptr;
    std::string illustratedGunGroup, illustratedGunFireGroup, illustratedCharmGroup;
    engine::Button* closeBtn = nullptr;
    std::vector<GunIllustratedGroup*> illustratedGroups;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Start() override;

private:
    const std::string& GroupTemplate(int type) const;
};
