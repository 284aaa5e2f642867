#include "game/boot/GlobalComponent.h"

#include <clocale>
#include <locale>

#include "engine/assets/ComponentRegistry.h"

ENGINE_COMPONENT(GlobalComponent);

void GlobalComponent::Awake() {
    s_instance = engine::Ref<GlobalComponent>(this);
}

void GlobalComponent::Start() {
    // The engine's own formatting is en-US already; what remains is the C and C++ runtime, which
    // libraries and streams read. The classic locale formats numbers exactly as en-US does.
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(std::locale::classic());
}
