/*
 * Fills the shared settings from template props, each defaulting to the value its field already
 * holds, and reruns the subclass's Layout on enable and in every LateUpdate.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/assets/Props.h"

namespace engine {

void LayoutGroup::Configure(const Props& p) {
    spacing = p.Float("spacing", spacing);
    paddingLeft = p.Float("paddingLeft", paddingLeft);
    paddingRight = p.Float("paddingRight", paddingRight);
    paddingTop = p.Float("paddingTop", paddingTop);
    paddingBottom = p.Float("paddingBottom", paddingBottom);
    static const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    // The order of names must match TextAnchor, since both casts go by position. An unknown name
    // keeps the current alignment.
    const std::string a = p.String("childAlignment", names[static_cast<int>(childAlignment)]);
    for (int i = 0; i < 9; ++i) {
        if (a == names[i]) childAlignment = static_cast<TextAnchor>(i);
    }
}

void LayoutGroup::OnEnable() {
    Layout();
}
void LayoutGroup::LateUpdate() {
    Layout();
}

}  // namespace engine
