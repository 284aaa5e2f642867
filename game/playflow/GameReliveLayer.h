// The offer to continue after a death: a 5 s countdown with a tick each second, a free relive
// while the tutorial grants them or a rewarded ad otherwise, how far the player got and which
// star reward is next. Time out or decline ends the play on the result screen. A continue
// pressed while the ad debounce would drop the request (the death's interstitial was just asked
// for) shows as waiting and is asked for the moment the debounce allows.
// Opened by the session when the player dies; closes itself. Main thread only.
#pragma once
#include "game/base/IAdRewarded.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class GameReliveLayer : public LayerBase, public IAdRewarded {
public:
    static engine::Ref<GameReliveLayer> s_instance;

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
