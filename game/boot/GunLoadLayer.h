// The start-up loading screen: runs the start-up sequence (content, tables, languages, tutorial
// guide, gun slots) beside a 12-second cosmetic bar (it covers the wait for an app-open ad, so it
// fills at once when none can come: no ads, or the network has none), then opens the main screen, or sends a
// player whose tutorial is pending straight into the tutorial song. Opened once per process by
// InitComponent; owned by its GameObject. Main thread only.
#pragma once
#include "engine/core/Routine.h"
#include "game/ui/LayerBase.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

class GunLoadLayer : public LayerBase {
public:
    static inline engine::Ref<GunLoadLayer> s_instance;

    engine::RectTransform* progress_front = nullptr;
    engine::Text* text_progress = nullptr;
    float curProgress = 0;
    bool isUpdate = true;
    float _totalTime = 12;

    // An app-open ad finished loading: the bar completes on the next frame.
    void OnOpenLoadSucceed();
    // True once tables, languages, guide arrays and gun slots are all in place.
    bool IsStartUpReady() const { return _startUpReady; }

    static constexpr float kBarWidth = 605;
    static constexpr float kBarHeight = 21;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine Initialize();
    engine::Routine EnterMain();
    void DrawBar();

    bool _stepDone = false;
    bool _startUpReady = false;
    bool _enterMainStarted = false;
};
