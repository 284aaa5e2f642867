// Scrolls a label that is wider than its box back and forth, and parks it at its start position
// while it fits. Sits on the box (the label's parent) and follows the label's geometry, so a new
// text is judged again. Owned by its object; main thread only.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Text;
}

class ComMarquee : public engine::Component {
public:
    engine::Text* graphic = nullptr;
    float padding = 0;
    float speed = 1;  // UI units per frame
    bool needMove = false;
    float maxDelta = 0;
    engine::Vec2 dir{-1, 0};
    int Index = -1;  // sweeps left before it stops at the right end; -1 never stops
    engine::Vec2 oriPos{};

    // Compares the label with the box and starts or stops the scrolling.
    void Judge();

protected:
    void Configure(const engine::Props& props) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::string graphicPath_ = "Text";
    int listener_ = 0;
};
