// Marks a UI element as a tutorial-hint target: when its step is the next of its sequence and the
// step's conditions hold, a hand points at it; pressing or starting a drag on it finishes the
// step. Every press, click and drag start is handed on to the element beneath so the real widget
// still works. Added by screens to their elements (or set in a template); owned by its GameObject.
// Main thread only.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"

class GuideData;
class TimeEvent;

class GuideBtn : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IPointerClickHandler,
                 public engine::IBeginDragHandler {
public:
    // `layer`: the screen the hand hangs under (this element when null).
    void Init(int sid, int tableId, engine::Component* layer);
    const GuideData* GetData() const { return _data; }
    void RefreshGuide();
    bool isCanPointer() const { return _isCanPointer; }

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerClick(engine::PointerEventData& data) override;
    void OnBeginDrag(engine::PointerEventData& data) override;

    int sid = 0;
    int tableId = 0;  // 0: only the end point of another target's drag hint

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ScheduleCheck();
    void CancelCheck();
    void Finish();

    engine::Ref<engine::Component> layer;
    const GuideData* _data = nullptr;
    bool _isCanPointer = false;
    std::shared_ptr<TimeEvent> _timeEvent;
};
