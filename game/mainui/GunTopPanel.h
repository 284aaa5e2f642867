// The main screen's top bar: diamonds and gold in compact numbers, the total star count and the
// best gun level; it redraws itself on "RefreshTop" and "RewardLayerClose". A child of the main
// screen (or any screen that carries one), owned by its object. Main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/messages/Messages.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class GunTopPanel : public engine::Component {
public:
    engine::Text* text_diamond = nullptr;
    engine::Text* text_star = nullptr;
    engine::Text* text_gold = nullptr;
    engine::Text* text_lv = nullptr;  // optional
    engine::Button* btn_diamond = nullptr;
    engine::Button* btn_star = nullptr;

    void RefreshUI();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Bind();
    engine::Subscription refreshTop_, rewardClose_;
};
