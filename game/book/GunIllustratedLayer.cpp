/*
 * Builds the book as a vertical stack of groups and scrolls it as one piece. Configure supplies
 * the template paths that Start needs; Start instantiates the groups under groupRoot and adds up
 * their heights. Drag and wheel input both end in ScrollTo, which limits the offset with maxScroll
 * and moves groupRoot from its recorded rest position.
 */
#include "game/book/GunIllustratedLayer.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/book/GunIllustratedGroup.h"
#include "game/book/eIllustratedType.h"

ENGINE_COMPONENT(GunIllustratedLayer);

void GunIllustratedLayer::Configure(const engine::Props& props) {
    LayerBase::Configure(props);
    illustratedGunGroup = props.String("illustratedGunGroup");
    illustratedGunFireGroup = props.String("illustratedGunFireGroup");
    illustratedCharmGroup = props.String("illustratedCharmGroup");
}

void GunIllustratedLayer::Awake() {
    groupView = FindChild<engine::RectTransform>("groupView");
    groupRoot = FindChild<engine::RectTransform>("groupView/groupRoot");
    closeBtn = FindChild<engine::Button>("closeBtn");
    closeBtn->onClick.AddListener([this] { Close(); });
}

const std::string& GunIllustratedLayer::GroupTemplate(int type) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    switch (static_cast<eIllustratedType>(type)) {
        case eIllustratedType::eGun:
            return illustratedGunGroup;
        case eIllustratedType::eGunFire:
            return illustratedGunFireGroup;
        case eIllustratedType::eCharm:
            return illustratedCharmGroup;
    }
    return none;
}

void GunIllustratedLayer::Start() {
    float top = 0;
    // Counting through the kinds relies on the enum values being consecutive.
    for (int type = static_cast<int>(eIllustratedType::eGun);
         type <= static_cast<int>(eIllustratedType::eCharm); ++type) {
        const std::string& path = GroupTemplate(type);
        if (path.empty()) break;  // a kind without a group template ends the book there
        auto tmpl = engine::Resources::LoadTemplate(path);
        if (!tmpl) break;
        engine::GameObject* go = engine::Instantiate(tmpl, groupRoot);
        auto* group = go->GetComponent<GunIllustratedGroup>();
        if (!group) throw engine::ContentError(path + " has no GunIllustratedGroup");
        group->Init();
        // Each group hangs below the sum of the heights before it: heights 400, 600 and 300 give y
        // positions 0, -400 and -1000, and a content height of 1300.
        go->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0, -top});
        top += group->Height();
        illustratedGroups.push_back(group);
    }
    _contentHeight = top;
    _rootStart = groupRoot->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition();
}

float GunIllustratedLayer::maxScroll() const {
    const float visible = groupView->gameObject()->GetComponent<engine::RectTransform>()->size().y;
    // Content of 1300 in a window of 1000 scrolls by up to 300. Content shorter than the window
    // gives 0, which also keeps the upper bound of the clamp in ScrollTo from falling below its
    // lower one.
    return std::max(0.0f, _contentHeight - visible);
}

// Nothing to record here, since OnDrag works from the movement per event and not from a starting
// point.
void GunIllustratedLayer::OnBeginDrag(engine::PointerEventData& /*data*/) {}

void GunIllustratedLayer::OnDrag(engine::PointerEventData& data) {
    auto* canvas = gameObject()->GetComponentInParent<engine::Canvas>();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    // The pointer moves in pixels and the groups in UI units: 30 pixels at a scale factor of 1.5
    // scroll by 20.
    ScrollTo(_scroll + data.delta.y / scale);
}

void GunIllustratedLayer::OnScroll(engine::PointerEventData& data) {
    ScrollTo(_scroll - data.scrollDelta.y * kWheelStep);
}

void GunIllustratedLayer::ScrollTo(float offset) {
    // The limited value is what is stored, so dragging past an end builds up no surplus and a drag
    // back moves the groups at once.
    _scroll = std::clamp(offset, 0.0f, maxScroll());
    groupRoot->gameObject()->GetComponent<engine::RectTransform>()->SetAnchoredPosition(
        {_rootStart.x, _rootStart.y + _scroll});
}
