// The language list: one row per language the text table supports, in the table's order; the
// back button closes it. A pop-up opened from the settings page; `instance` is the live one.
// Main thread only.
#pragma once
#include <string>

#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine

class GunLanguageLayer : public LayerBase {
public:
    static inline engine::Ref<GunLanguageLayer> instance;

    engine::Transform* root = nullptr;
    std::string languageItem = "Prefabs/Items/UILanguageItem";
    engine::Button* backbtn = nullptr;
    float rowHeight = 100;

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
