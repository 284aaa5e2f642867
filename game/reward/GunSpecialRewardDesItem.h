// One before/after row of the special reward pop-up ("lv: 3 → 4"). Created per row by the pop-up,
// owned by its GameObject. Main thread only.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Text;
}

class GunSpecialRewardDesItem : public engine::Component {
public:
    void Init(const std::string& title, const std::string& now, const std::string& next);

    engine::Text* txt_title = nullptr;
    engine::Text* txt_now = nullptr;
    engine::Text* txt_next = nullptr;

protected:
    void Awake() override;
};
