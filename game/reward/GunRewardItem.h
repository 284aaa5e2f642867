// One reward as a widget: its icon and (when the template has one) its amount or name. Shows an
// eRewardType reward and, unless asked only to show it, grants it too. Lives in chests and in the
// reward pop-up, owned by its GameObject. Main thread only.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class GunRewardItem : public engine::Component {
public:
    // `songFallbackDiamonds`: what a song reward becomes when every song is unlocked; the key
    // chests pass their own figure so the chest shows what it pays.
    void Init(int type, int value, bool isOnlyShow, int songFallbackDiamonds = 200);
    void GetDiamondIcon(int value, bool isOnlyShow);

    engine::Text* text_desc = nullptr;  // optional
    engine::Image* icon = nullptr;

protected:
    void Awake() override;

private:
    void Bind();
    void SetText(const std::string& text);
};
