// One cell of the skin carousel: the skin's picture on its frame, the lock and equipped marks and,
// for guns, the level; its animator follows the cell's place in the carousel. Created by the
// carousel from the cell template; main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Carousel.h"
#include "game/table/SkinData.h"

namespace engine {
class Animator;
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine
class GameUISkinPanel;

class GunGameUISkinCell : public engine::Component, public engine::ICarouselCell {
public:
    void Init(GameUISkinPanel* panel, int index, const SkinData& skinData);
    // Draws the entry; `selected` cells hand their entry to the panel.
    void Refresh(const std::string& curGameSkinID, bool selected);
    void OnCarouselPosition(float normalizedPosition) override;

    const SkinData& skinData() const { return _skinData; }

    engine::Image* img_bg = nullptr;
    engine::Image* img_icon = nullptr;
    engine::GameObject* obj_equipped = nullptr;
    engine::GameObject* obj_lock = nullptr;
    engine::Button* btn = nullptr;
    engine::Text* txt_lv = nullptr;
    engine::Animator* animator = nullptr;
    float currentPosition = 0;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void ApplyPosition();

    GameUISkinPanel* _panel = nullptr;
    int _index = -1;
    SkinData _skinData;
};
