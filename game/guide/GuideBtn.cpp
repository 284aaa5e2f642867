#include "game/guide/GuideBtn.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "game/base/GunGlobalFunc.h"
#include "game/base/GunTimerUtil.h"
#include "game/guide/GunGuideUtil.h"
#include "game/table/GuideTable.h"

ENGINE_COMPONENT(GuideBtn);

void GuideBtn::Configure(const engine::Props& props) {
    sid = props.Int("sid", sid);
    tableId = props.Int("tableId", tableId);
}

void GuideBtn::Awake() {
    if (tableId != 0) _data = GuideTable::Instance()->GetGuideData(tableId);
}

void GuideBtn::Init(int sid_, int tableId_, engine::Component* layer_) {
    sid = sid_;
    tableId = tableId_;
    layer = engine::Ref<engine::Component>(layer_);
    _data = tableId != 0 ? GuideTable::Instance()->GetGuideData(tableId) : nullptr;
    GunGuideUtil::Instance()->AddGuideBtn(this, sid);
    ScheduleCheck();
}

void GuideBtn::OnEnable() {
    if (sid == 0) return;
    GunGuideUtil::Instance()->AddGuideBtn(this, sid);
    ScheduleCheck();
}

void GuideBtn::OnDisable() {
    CancelCheck();
    // The hand goes with the element; forgetting that it showed lets it come back on re-show.
    _isCanPointer = false;
    if (sid != 0 && GunGuideUtil::Instance()->GetGuideBtn(sid) == this)
        GunGuideUtil::Instance()->RemoveGuideBtn(sid);
}

void GuideBtn::OnDestroy() {
    CancelCheck();
}

void GuideBtn::ScheduleCheck() {
    CancelCheck();
    // Half a second lets the screen settle (pop-in, list layout) before the hand is placed.
    engine::Ref<GuideBtn> self(this);
    _timeEvent = TimeEvent::Make(0.5f, [self] {
        if (self) self->RefreshGuide();
    });
    GunTimerUtil::Instance()->AddTimeEvent(_timeEvent);
}

void GuideBtn::CancelCheck() {
    if (!_timeEvent) return;
    if (GunTimerUtil::Exists()) GunTimerUtil::Instance()->RemoveTimeEvent(_timeEvent);
    _timeEvent.reset();
}

void GuideBtn::RefreshGuide() {
    if (tableId == 0 || !_data || _isCanPointer) return;
    GunGuideUtil* guide = GunGuideUtil::Instance();
    if (!guide->IsGuide(_data->GuideArrayIndex, _data->GuideIndex) ||
        !guide->IsConditionEnough(_data->GuideCondition))
        return;
    _isCanPointer = true;
    engine::Component* screen = layer.get();
    guide->TriggerAni(_data->TriggerSid, screen ? screen->transform() : transform());
}

void GuideBtn::Finish() {
    // Cleared before finishing: the refresh that follows must not see this step as still showing,
    // and a drag start right after the press must not finish it a second time.
    if (!_isCanPointer || !_data) return;
    _isCanPointer = false;
    GunGuideUtil::Instance()->FinishGuide(*_data, sid);
}

namespace {
// While a target hands an event on, other targets under the pointer only let it through: one
// touch finishes one step (the next step's target may lie beneath and has just been shown), and
// two stacked targets do not hand the same event back and forth for ever.
bool s_forwarding = false;

// A target put on the real widget itself (a login card, a gun slot) already reaches it; handing
// the event on as well would also press whatever lies behind the widget (a pop-up's dismiss mask).
template <class Handler>
bool OthersHandle(const engine::Component* self) {
    for (const auto& c : self->gameObject()->components())
        if (c.get() != self && c->isActiveAndEnabled() && dynamic_cast<const Handler*>(c.get())) return true;
    return false;
}

template <class Handler>
void Forward(engine::PointerEventData& data, engine::PointerHandler kind, const engine::Component* self) {
    if (OthersHandle<Handler>(self)) return;
    s_forwarding = true;
    try {
        GunGlobalFunc::PassEvent(data, kind, self->gameObject());
    } catch (...) {
        s_forwarding = false;
        throw;
    }
    s_forwarding = false;
}
}  // namespace

void GuideBtn::OnPointerDown(engine::PointerEventData& data) {
    if (s_forwarding) return;
    Finish();
    Forward<engine::IPointerDownHandler>(data, engine::PointerHandler::PointerDown, this);
}

void GuideBtn::OnPointerClick(engine::PointerEventData& data) {
    if (s_forwarding) return;
    Forward<engine::IPointerClickHandler>(data, engine::PointerHandler::PointerClick, this);
}

void GuideBtn::OnBeginDrag(engine::PointerEventData& data) {
    if (s_forwarding) return;
    Finish();
    Forward<engine::IBeginDragHandler>(data, engine::PointerHandler::BeginDrag, this);
}
