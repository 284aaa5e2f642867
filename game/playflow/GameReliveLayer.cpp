/*
 * Counts down an offer to continue and leads to one of two ends: Relive resumes the play, EndPlay
 * sends it to the result screen. OpenFor supplies the play and a copy of its session, which Start
 * needs for the progress bar, so it has to be called before Start. Update spends restTime from the
 * wall clock, and isUpdate is the shared switch that freezes it while a press or an ad is being
 * answered. A refused ad sets the switch again and the countdown goes on from where it stopped.
 */
#include "game/playflow/GameReliveLayer.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/mainui/GunTopPanel.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/table/SongData.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GameReliveLayer);

engine::Ref<GameReliveLayer> GameReliveLayer::s_instance;

namespace {
// Must match the initial restTime in the header: the ring's fill is restTime / kCountdown, which
// is 5 / 5 = 1 at the start.
constexpr float kCountdown = 5;
}

void GameReliveLayer::Awake() {
    LayerBase::Awake();
    tr_exit = FindChild<engine::Button>("content/tr_exit");
    txt_restTime = FindChild<engine::Text>("content/progress360/txt_restTime");
    btn_ad = FindChild<engine::Button>("content/btn_ad");
    btn_adLabel = FindChild<engine::Text>("content/btn_ad/label");
    progress360 = FindChild<engine::Image>("content/progress360");
    rewardTr = FindChild<engine::Transform>("content/processBg/rewardTr");
    rewardTxt = FindChild<engine::Text>("content/processBg/rewardTr/rewardTxt");
    processBg = FindChild<engine::RectTransform>("content/processBg");
    processTr = FindChild<engine::RectTransform>("content/processBg/processTr");
    star1 = FindChild<engine::Transform>("content/processBg/slot1/star1");
    star2 = FindChild<engine::Transform>("content/processBg/slot2/star2");
    star3 = FindChild<engine::Transform>("content/processBg/slot3/star3");
    adIcon = FindChild<engine::GameObject>("content/btn_ad/adIcon");

    GunGlobalFunc::ShowBanner();
    s_instance = engine::Ref(this);
    // Gives the first Update a starting point, so it measures from the opening of the offer.
    _lastFrame = engine::Clock::Now();
    // Also moves curSecond from -1 to 5, so the first tick sounds when the display drops to 4 and
    // not on opening.
    ShowTime();
    // From the second play on, a death earns an interstitial before the offer.
    if (GunGameData::GetInt("isFirstEnter", 1) == 0)
        GunGlobalFunc::ShowInterstitialVideo(AdType::ShowInts, "reviveNative");

    _isNoAd = GunPlaySession::FreeReliveCnt > 0;
    adIcon->SetActive(!_isNoAd);
    tr_exit->gameObject()->SetActive(false);
    // With an ad on offer the exit button appears after two seconds. With a free relive the
    // routine is not started and the button stays hidden; the countdown still ends the play if
    // nothing is pressed.
    if (!_isNoAd) StartRoutine(NoThanksLater());
    btn_ad->onClick.AddListener([this] { OnAdBtnClick(); });
    tr_exit->onClick.AddListener([this] { onClickExit(); });
}

void GameReliveLayer::OpenFor(engine::Ref<GunGameScene> play, const GunPlaySession& session) {
    _play = play;
    // A copy, so the bar and stars keep the values from the moment of death.
    _session = session;
    if (GunGameScene* scene = _play.get()) {
        AnalyticDataHelper::Track(
            EventName::enter_revive,
            AnalyticProps{{"songname", scene->songId},
                          {"percent", std::ceil(static_cast<double>(_session.GameProcess) * 100)},
                          {"Speed", scene->songData ? scene->songData->speed : 0.0f}});
    }
}

void GameReliveLayer::Start() {
    FindChild<GunTopPanel>("top")->RefreshUI();
    ShowProcess();
}

engine::Routine GameReliveLayer::NoThanksLater() {
    co_await engine::Seconds(2);
    onInvokeNoThanks();
}

void GameReliveLayer::onInvokeNoThanks() {
    tr_exit->gameObject()->SetActive(true);
}

void GameReliveLayer::ShowProcess() {
    const engine::Vec2 bar = processBg->sizeDelta();
    // The bar's full width times the progress: a 400-wide bar at 0.25 is filled to 100. The height
    // is left as it was.
    processTr->SetSizeDelta({bar.x * _session.GameProcess, processTr->sizeDelta().y});

    // The marker points at the next star still to be taken, with the reward it unlocks.
    struct Marker {
        engine::Transform* at;
        const char* text;
    };
    const Marker markers[] = {{star1, "X15"}, {star2, "X35"}, {star3, "X100"}};
    const int stars = _session.GetGameStarCnt;
    // With three stars there is no next reward, and the index would run past the markers. The
    // method returns before it touches the marker or the star icons, which keep their layout
    // state.
    if (stars < 0 || stars > 2) return;
    // The star count is also the index of the next star: with 1 star taken the marker moves to the
    // second slot and reads "X35", and only star1 is shown.
    const Marker& m = markers[stars];
    engine::Vec3 pos = rewardTr->position();
    pos.x = m.at->parent()->position().x - 0.5f;
    rewardTr->SetPosition(pos);
    rewardTxt->text = m.text;
    engine::Transform* shown[] = {star1, star2, star3};
    for (int i = 0; i < 3; ++i) shown[i]->gameObject()->SetActive(i < stars);
}

void GameReliveLayer::ShowTime() {
    // Rounded up, so 4.2 s left shows 5 with the ring at 0.84, and 0 appears only when no time is
    // left.
    curSecond = static_cast<int>(std::ceil(restTime));
    txt_restTime->text = std::to_string(curSecond);
    progress360->SetFillAmount(restTime / kCountdown);
}

void GameReliveLayer::Update() {
    const engine::DateTime now = engine::Clock::Now();
    // A calendar clock set back or far forward by the system counts as one frame's worth.
    double waited = now.SecondsSince(_lastFrame);
    if (waited < 0 || waited > 1) waited = engine::Time::unscaledDeltaTime();
    // Updated before the early returns below. Otherwise the time spent frozen or under an ad would
    // be charged in one piece on the first frame after it.
    _lastFrame = now;
    if (!isUpdate) return;
    // Under an ad the game's time stands still; away from the window the play holds.
    if (engine::Time::timeScale() <= 0 || GunGameUILayer::PlayHeldAway()) return;
    restTime -= static_cast<float>(waited);
    if (restTime < 0) {
        EndPlay();
        return;
    }
    // Ticks when the shown second changes, for example from 5 to 4 as restTime reaches 4. It must
    // come before ShowTime, which overwrites curSecond with the new value.
    if (curSecond != -1 && curSecond != static_cast<int>(std::ceil(restTime)))
        GunAudioScript::getAudioScript()->playSound("revive_count", 1);
    ShowTime();
}

void GameReliveLayer::OnAdBtnClick() {
    if (GunGameScene* scene = _play.get())
        AnalyticDataHelper::Track(EventName::click_revive, AnalyticProps{{"songname", scene->songId}});
    // Freezes the countdown for as long as the answer takes, so the offer cannot run out during
    // the ad request. Only a refusal in OnAdRewarded starts it again.
    isUpdate = false;
    GunAudioScript::getAudioScript()->playSound_btn();
    if (_isNoAd) {
        GunPlaySession::FreeReliveCnt -= 1;
        Relive();
        return;
    }
    // A second press during the debounce must not start a second AskWhenAllowed, which would save
    // the waiting text as the label to restore.
    if (_waitingForAd) return;
    // A request the debounce would drop would leave the offer frozen with no answer ever coming.
    if (GunGlobalFunc::RewardAdWait() > 0) {
        StartRoutine(AskWhenAllowed());
        return;
    }
    AskForAd();
}

void GameReliveLayer::AskForAd() {
    GunGlobalFunc::ShowRewardAd(AdType::Continue, this);
}

engine::Routine GameReliveLayer::AskWhenAllowed() {
    _waitingForAd = true;
    _continueText = btn_adLabel->text;
    btn_adLabel->text = GunLanguagesTable::Instance()->Name("ad_waiting");
    btn_ad->interactable = false;
    // The debounce runs on the wall clock, which goes on while the game is paused under an ad.
    co_await engine::Until([] { return GunGlobalFunc::RewardAdWait() <= 0; });
    _waitingForAd = false;
    btn_adLabel->text = _continueText;
    btn_ad->interactable = true;
    AskForAd();
}

void GameReliveLayer::OnAdRewarded(bool rewarded, AdType) {
    if (!rewarded) {
        // The remaining time was kept, so a player with 3 s left when pressing has 3 s again.
        isUpdate = true;
        // An ad closed before it paid was there: another press shows one again.
        GunTipWindow::Show(lastRefusal == AdRefusal::ClosedEarly ? "ad_closed_early" : "Ads not ready");
        return;
    }
    Relive();
    isUpdate = false;
}

// Reached by a free relive and by a paid ad. The life is added before the scene resumes, so the
// play does not go on without it. The HUD and the scene are tested separately, as either may be
// gone.
void GameReliveLayer::Relive() {
    isUpdate = false;
    Close();
    if (GunGameUILayer* hud = GunGameUILayer::s_instance.get()) hud->AddHp();
    GunGlobalFunc::HideBanner();
    if (GunGameScene* scene = _play.get()) scene->Relive();
}

void GameReliveLayer::onClickExit() {
    GunAudioScript::getAudioScript()->playSound_btn();
    EndPlay();
}

// Shared by the exit button and the timeout. Clearing isUpdate keeps a later Update from running
// the countdown out a second time.
void GameReliveLayer::EndPlay() {
    isUpdate = false;
    Close();
    GunGlobalFunc::HideBanner();
    if (GunGameScene* scene = _play.get()) scene->GameExit(GunConsts::Layer::GameOverLayer);
}

void GameReliveLayer::OnDestroy() {
    // Relive and EndPlay hide the banner themselves; this covers a screen removed some other way.
    GunGlobalFunc::HideBanner();
    LayerBase::OnDestroy();
}
