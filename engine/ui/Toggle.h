// An on/off switch, optionally one of a ToggleGroup where only one may be on. onValueChanged fires
// only when the value really changes (setting the value it already has is silent); listeners can
// be removed and added again by id. `graphic` (the check mark) is shown while it is on.
// Owned by its GameObject; the group by its own. Main thread only.
#pragma once
#include <vector>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    UIEvent<bool> onValueChanged;
    GameObject* graphic = nullptr;  // shown while on

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;

protected:
    void Configure(const Props& props) override;
    void Awake() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
    std::string groupPath_, graphicPath_;
};

class ToggleGroup : public Component {
public:
    // With it off, the toggle that is on cannot be turned off by a click on it.
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    Toggle* ActiveToggle() const;
    void SetAllTogglesOff(bool notify = true);
    const std::vector<Toggle*>& toggles() const { return toggles_; }

protected:
    void Configure(const Props& props) override;

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void NotifyOn(Toggle* on, bool notify);
    std::vector<Toggle*> toggles_;
};

}  // namespace engine
