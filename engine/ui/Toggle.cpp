/*
 * Keeps a toggle's value, its graphic and its group in step. Clicks and both setters end in Set,
 * which stores the value, shows or hides the graphic, lets the group switch the other toggles off
 * and calls this toggle's listeners last. The group holds plain pointers, so a toggle leaves it in
 * OnDestroy.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"

ENGINE_COMPONENT_AS(engine::Toggle, Toggle);
ENGINE_COMPONENT_AS(engine::ToggleGroup, ToggleGroup);

namespace engine {

void Toggle::Configure(const Props& p) {
    Selectable::Configure(p);
    isOn_ = p.Bool("isOn", isOn_);
    groupPath_ = p.String("group");
    graphicPath_ = p.String("graphic");
}

// "group" names an ancestor-relative path from this toggle's parent ("" = none), so rows of one
// list can share the list's group.
void Toggle::Awake() {
    Selectable::Awake();
    if (!graphicPath_.empty()) graphic = FindChild<GameObject>(graphicPath_);
    if (!groupPath_.empty()) {
        ToggleGroup* g = nullptr;
        // The nearest ancestor whose path leads to a ToggleGroup wins; a match without that
        // component doesn't end the climb.
        for (Transform* t = transform()->parent(); t && !g; t = t->parent()) {
            if (Transform* f = groupPath_ == "." ? t : t->Find(groupPath_))
                g = f->gameObject()->GetComponent<ToggleGroup>();
        }
        if (!g) throw ContentError(Describe() + ": no toggle group at '" + groupPath_ + "'");
        SetGroup(g);
    }
    // The configured value never went through Set, so the graphic is matched to it here.
    if (graphic) graphic->SetActive(isOn_);
}

void Toggle::OnDestroy() {
    SetGroup(nullptr);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (group_.get() == group) return;
    if (auto* old = group_.get()) old->Unregister(this);
    group_ = Ref<ToggleGroup>(group);
    if (group) {
        group->Register(this);
        // Joining while on switches the others off: if two toggles are configured on, the later to
        // join stays on.
        if (isOn_) group->NotifyOn(this, true);
    }
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    // In a group that must keep one on, the one that is on cannot switch itself off.
    if (!on && group_ && !group_->allowSwitchOff && group_->ActiveToggle() == this && notify) return;
    isOn_ = on;
    if (graphic) graphic->SetActive(on);
    // The others' listeners hear false before this toggle's hear true.
    if (on && group_) group_->NotifyOn(this, notify);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void ToggleGroup::Configure(const Props& p) {
    allowSwitchOff = p.Bool("allowSwitchOff", allowSwitchOff);
}

void ToggleGroup::Register(Toggle* t) {
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}
void ToggleGroup::Unregister(Toggle* t) {
    std::erase(toggles_, t);
}

void ToggleGroup::NotifyOn(Toggle* on, bool notify) {
    // Listeners may change the membership, so the loop walks a copy. Writing isOn_ directly avoids
    // Set's refusal to switch off.
    auto copy = toggles_;
    for (Toggle* t : copy) {
        if (t != on && t->isOn_) {
            t->isOn_ = false;
            if (t->graphic) t->graphic->SetActive(false);
            if (notify) t->onValueChanged.Invoke(false);
        }
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return ActiveToggle() != nullptr;
}

// Takes the first in joining order; a toggle that is on but inactive or disabled doesn't count.
Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : toggles_) {
        if (t->isOn_ && t->isActiveAndEnabled()) return t;
    }
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    auto copy = toggles_;
    for (Toggle* t : copy) {
        if (!t->isOn_) continue;
        t->isOn_ = false;
        if (t->graphic) t->graphic->SetActive(false);
        if (notify) t->onValueChanged.Invoke(false);
    }
}

}  // namespace engine
