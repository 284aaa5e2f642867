// Clips what lies below it to its own rectangle: children outside are neither drawn nor hit by
// the pointer (a scrolling page under a fixed title). A scrolling list clips the same way by
// itself. Owned by its GameObject. Main thread only.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class RectMask2D : public Component {
public:
    // Whether `object` clips its children: an enabled RectMask2D or ScrollList on it.
    static bool Clips(const GameObject& object);
};

}  // namespace engine
