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

class GunIllustratedLayer : public LayerBase,
                            public engine::IBeginDragHandler,
                            public engine::IDragHandler,
                            public engine::IScrollHandler {
public:
    engine::Transform* groupRoot = nullptr;
    engine::Transform* groupView = nullptr;  // the window the groups scroll in, below the title
    std::string illustratedGunGroup, illustratedGunFireGroup, illustratedCharmGroup;
    engine::Button* closeBtn = nullptr;
    std::vector<GunIllustratedGroup*> illustratedGroups;

    // The groups are taller than the screen: a vertical drag or the wheel scrolls them within
    // their extent.
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnScroll(engine::PointerEventData& data) override;
    static constexpr float kWheelStep = 150;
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
