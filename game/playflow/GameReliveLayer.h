// The offer to continue after a death: a 5 s countdown in wall time with a tick each second
// (held while an ad covers the game and while the player is away from the window, as the play
// itself holds, and going on when they are back), a free relive
// while the tutorial grants them or a rewarded ad otherwise, how far the player got and which
// star reward is next. Time out or decline ends the play on the result screen. A continue
// pressed while the ad debounce would drop the request (the death's interstitial was just asked
// for) shows as waiting and is asked for the moment the debounce allows.
// Opened by the play when the player dies, which hands it itself and its session; closes
// itself. Main thread only.
#pragma once
#include "engine/core/Clock.h"
#include "game/base/IAdRewarded.h"
#include "game/play/GunPlaySession.h"
#include "game/play/IPlayScreen.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class GameReliveLayer : public LayerBase, public IAdRewarded, public IPlayScreen {
public:
    static engine::Ref<GameReliveLayer> s_instance;

    // Reports the offer and keeps the play to go on with or end, and its stars and progress.
    void OpenFor(engine::Ref<GunGameScene> play, const GunPlaySession& session) override;

    void OnAdBtnClick();
    void onClickExit();
    void OnAdRewarded(bool rewarded, AdType type) override;
    void Relive();
    void ShowTime();
    void ShowProcess();
    void onInvokeNoThanks();
    // The continue button (the autoplay bot taps it to take the offer).
    engine::Button* continueButton() const { return btn_ad; }

    float restTime = 5;
    bool isUpdate = true;
    bool _isNoAd = false;
    int curSecond = -1;

    // The continue button is waiting for the ad debounce.
    bool isWaitingForAd() const { return _waitingForAd; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine NoThanksLater();
    engine::Routine AskWhenAllowed();
    void AskForAd();
    bool _waitingForAd = false;
    // The wall clock at the last frame, so each frame takes off the time a person waited.
    engine::DateTime _lastFrame;
    engine::Ref<GunGameScene> _play;
    GunPlaySession _session;
    std::string _continueText;
    void EndPlay();

    engine::Button* tr_exit = nullptr;
    engine::Text* txt_restTime = nullptr;
    engine::Button* btn_ad = nullptr;
    engine::Text* btn_adLabel = nullptr;
    engine::Image* progress360 = nullptr;
    engine::Transform* rewardTr = nullptr;
    engine::Text* rewardTxt = nullptr;
    engine::RectTransform* processBg = nullptr;
    engine::RectTransform* processTr = nullptr;
    engine::Transform* star1 = nullptr;
    engine::Transform* star2 = nullptr;
    engine::Transform* star3 = nullptr;
    engine::GameObject* adIcon = nullptr;
};
