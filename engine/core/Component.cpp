/*
 * Implements what behaviours share: enabling and disabling with their hooks, routine calls handed
 * to the engine with this component as owner, and the names used in error messages. The enable
 * state lives in flags that the engine reads as well, so hooks run at most once per change.
 */
#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/Engine.h"

namespace engine {

Component::~Component() {
    // Leaves a null in the engine's behaviour list instead of a dangling pointer; slot_ is already
    // -1 if the engine unregistered it earlier.
    if (slot_ >= 0) Engine::Instance().Unregister(this);
}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const { return gameObject_->name(); }

void Component::Configure(const Props&) {}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || dynamic_cast<Transform*>(this)) return;
    enabled_ = enabled;
    // Before Awake or after destruction the flag alone changes and no hook runs.
    if (!gameObject_ || !awoken_ || destroyCalled_) return;
    Engine& e = Engine::Instance();
    if (enabled && gameObject_->activeInHierarchy() && !enableCalled_) {
        // Set before the hook, so an OnEnable that disables its own component gets the matching
        // OnDisable.
        enableCalled_ = true;
        try { OnEnable(); } catch (...) { e.LogException(this, "OnEnable", std::current_exception()); }
    } else if (!enabled && enableCalled_) {
        enableCalled_ = false;
        try { OnDisable(); } catch (...) { e.LogException(this, "OnDisable", std::current_exception()); }
    }
}

bool Component::isActiveAndEnabled() const {
    return gameObject_ && gameObject_->activeInHierarchy() && enabled_ && !destroyCalled_;
}

Transform* Component::FindDescendant(std::string_view path) const { return transform()->Find(path); }

void Component::MissingChild(std::string_view path, const char* what) const {
    std::string kind = what;
    // `what` is either the word "object" or a mangled type name; if demangling fails, the mangled
    // name is shown.
    if (kind != "object") {
        int status = 0;
        char* d = abi::__cxa_demangle(what, nullptr, nullptr, &status);
        if (d) {
            kind = d;
            std::free(d);
        }
        kind = "component " + kind;
    }
    const std::string& tmpl = gameObject_->sourceTemplate();
    throw ContentError((tmpl.empty() ? std::string("object ") + gameObject_->Path() : "template " + tmpl) +
                       ": no " + kind + " at '" + std::string(path) + "' (wanted by " + TypeName() + ")");
}

RoutineId Component::StartRoutine(Routine routine) { return Engine::Instance().StartRoutine(std::move(routine), this); }
void Component::StopRoutine(RoutineId id) { Engine::Instance().StopRoutine(id); }
void Component::StopAllRoutines() { Engine::Instance().StopRoutinesOf(this); }

std::string Component::TypeName() const {
    if (registeredName_) return registeredName_;
    int status = 0;
    char* d = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = d ? d : typeid(*this).name();
    // The demangler allocates with malloc, hence free; a null from a failed call is harmless here.
    std::free(d);
    if (name.rfind("engine::", 0) == 0) name.erase(0, 8);
    return name;
}

std::string Component::Describe() const {
    std::string s = gameObject_ ? gameObject_->Path() : std::string("<no object>");
    s += " (" + TypeName() + ")";
    if (gameObject_ && !gameObject_->sourceTemplate().empty()) s += " from " + gameObject_->sourceTemplate();
    return s;
}

}  // namespace engine
