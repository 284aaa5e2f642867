// The collection book: one group per collectible kind (guns, gun fires, charms) with counters and
// entries, owned ones pictured, the others covered. Display only. Opened from the merge board,
// built fresh on every opening and destroyed by its close button. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/ui/EventSystem.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine
class GunIllustratedGroup;

class GunIllustratedLayer : public LayerBase, public engine::IBeginDragHandler, public engine::IDragHandler {
public:
    engine::Transform* groupRoot = nullptr;
    std::string illustratedGunGroup, illustratedGunFireGroup, illustratedCharmGroup;
    engine::Button* closeBtn = nullptr;
    std::vector<GunIllustratedGroup*> illustratedGroups;

    // The groups are taller than the screen: a vertical drag scrolls them within their extent.
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    float scrollOffset() const { return _scroll; }
    float maxScroll() const;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Start() override;

private:
    const std::string& GroupTemplate(int type) const;
    void ScrollTo(float offset);

    float _contentHeight = 0;
    float _scroll = 0;
    engine::Vec2 _rootStart{};
};
