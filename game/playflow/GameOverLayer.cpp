/*
 * Credits the play held in GunGameScene::lastPlay, animates its outcome and then hands control to
 * the buttons. Awake copies the figures, hides what will be animated, settles whether a rating
 * prompt is due and starts StarAnimation, which first waits a second. Start stores the credits
 * through starEffect before it loads the song list, sets the next-song badge and refreshes the
 * currency bar. The animation and the closing of a reward pop-up both lead to ShowEnd, which opens
 * the screen to touches. _isShowIntAds ties ads to the prompt: false means no interstitial on
 * opening and a rating prompt at the end.
 */
#include "game/playflow/GameOverLayer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/AnalyticHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/base/GunRandomUtil.h"
#include "game/base/GunTimerUtil.h"
#include "game/data/GunGameData.h"
#include "game/mainui/GunTopPanel.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunPlaySession.h"
#include "game/song/GunMySongs.h"
#include "game/song/UISongLayer.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunCommonUtil.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GameOverLayer);

engine::Ref<GameOverLayer> GameOverLayer::s_instance;

namespace {
// The icons start 0.05 s apart, so the last one leaves 19 * 0.05 = 0.95 s after the first and
// lands at 0.95 + 0.8 = 1.75 s.
constexpr int kGoldIcons = 20;
constexpr float kGoldIconGap = 0.05f;
constexpr float kGoldFlight = 0.8f;
// Serves both as the cap when a key is credited and as the exact count at which ShowEnd opens the
// key layer, so the two must stay equal.
constexpr int kMaxKeys = 3;

GunAudioScript* Audio() {
    return GunAudioScript::getAudioScript();
}
}  // namespace

void GameOverLayer::Awake() {
    LayerBase::Awake();
    text_perfect = FindChild<engine::Text>("result/text_perfect");
    text_good = FindChild<engine::Text>("result/text_good");
    text_songName = FindChild<engine::Text>("result/text_songName");
    text_gold = FindChild<engine::Text>("result/text_gold");
    songIcon = FindChild<engine::Image>("result/songIcon");
    huanhu = FindChild<engine::GameObject>("result/huanhu");
    for (int i = 0; i < 3; ++i) {
        const std::string path = "result/starLst/star" + std::to_string(i + 1);
        starLst[i] = FindChild<engine::GameObject>(path);
        starAniLst[i] = FindChild<engine::Animator>(path);
    }
    songListContent = FindChild<engine::Transform>("songListContent");
    goldTr = FindChild<engine::Transform>("goldTr");
    goldObj = FindChild<engine::GameObject>("goldTr/goldObj");
    top = FindChild<GunTopPanel>("top");
    topGold = FindChild<engine::Transform>("top/gold/text_gold");
    bottonRoot = FindChild<engine::GameObject>("bottonRoot");
    backBtn = FindChild<engine::Button>("bottonRoot/backBtn");
    replayBtn = FindChild<engine::Button>("bottonRoot/replayBtn");
    nextBtn = FindChild<engine::Button>("bottonRoot/nextBtn");
    nextAd = FindChild<engine::GameObject>("bottonRoot/nextBtn/nextAd");
    setBtn = FindChild<engine::Button>("top/setBtn");
    canvasGroup = GetComponent<engine::CanvasGroup>();
    // goldObj is a template: it stays hidden, and GoldIcon clones it and switches the clone on.
    goldObj->SetActive(false);
    huanhu->SetActive(false);
    for (engine::GameObject* star : starLst) star->SetActive(false);
    // The buttons appear, and the screen takes touches, only once the credits have played.
    bottonRoot->SetActive(false);
    canvasGroup->blocksRaycasts = false;

    const GunGameScene::PlayTotals& play = GunGameScene::lastPlay;
    songId_ = play.songId;
    songData = play.songData;
    goldCount_ = play.goldCount;
    diamondCount_ = play.diamondCount;
    // The clamp keeps later uses in bounds: StarAnimation indexes the three-element star arrays
    // with this count.
    stars_ = std::clamp(GunGameScene::lastPlay.session.GetGameStarCnt, 0, 3);

    // Must run before the interstitial check further down, because it may clear _isShowIntAds.
    DecideRatePrompt(stars_);

    backBtn->onClick.AddListener([this] { onClickBack(); });
    replayBtn->onClick.AddListener([this] { onClickReplay(); });
    nextBtn->onClick.AddListener([this] { onClickNext(); });
    setBtn->onClick.AddListener([this] { onClickSet(); });
    s_instance = engine::Ref(this);
    // Cleared for the next play; onClickReplay raises it again just before it enters the game.
    GunPlaySession::IsReplay = false;

    // The count itself is raised with the play's credits, in the same commit.
    if (GunGameData::ShowGameOverLayerCount() <= 0) AnalyticDataHelper::Track(EventName::nu_enter_overpage);
    if (_isShowIntAds) GunGlobalFunc::ShowInterstitialVideo(AdType::ShowInts, "overNative");
    StartRoutine(StarAnimation());

    text_songName->text = songData ? songData->name : std::string();
    text_gold->text = "+" + GunCommonUtil::NumberFormat(static_cast<double>(goldCount_), 1);
    // Share of the song that was played, capped at 1, with 0 when the end time is unset so nothing
    // divides by zero. For example 45 s of 60 s gives 0.75, reported as 75 percent.
    const float reached = play.endTime > 0 ? std::min(play.musicPlayTime / play.endTime, 1.0f) : 0.0f;
    AnalyticDataHelper::Track(
        EventName::enter_overpage,
        AnalyticProps{{"songname", songId_}, {"percent", static_cast<int>(reached * 100)}, {"star", stars_}});
    if (!GunGameScene::lastPlay.session.GameEnd) Audio()->playSound("settlement_failed", 1);

    // Both callbacks capture this, so the subscriptions are kept in fields and OnDestroy resets
    // them; a message arriving later must not reach a destroyed screen.
    _rewardClose =
        engine::Messages::Subscribe("RewardLayerClose", [this](const engine::Message&) { diamondEffect(); });
    _rateClose =
        engine::Messages::Subscribe("RateLayerClose", [this](const engine::Message&) { RateLayerClose(); });
}

// Decided when the screen is created; the counter and the flag are stored with the credits.
void GameOverLayer::DecideRatePrompt(int stars) {
    if (stars != 3) return;
    // Group "A" is asked at its first three-star result, everyone else at the second.
    const int due = GunGameData::ABTest("A") ? 1 : 2;
    // The stored count does not include this result yet, as starEffect raises it later, hence the
    // + 1. Outside group "A" a stored 0 gives 1, not 2, and the interstitial plays; a stored 1
    // gives 2 and the prompt is due. The test is for equality, so a player already past the due
    // count is not asked.
    if (GunGameData::localThreeStarCnt() + 1 == due && GunGameData::IsShowRate()) _isShowIntAds = false;
}

// The order matters: starEffect stores the credits before the song list is loaded, the next song's
// lock is read and the currency bar is refreshed, so what they read from the saved data already
// includes this play.
void GameOverLayer::Start() {
    GunGlobalFunc::ShowBanner();
    auto* list = dynamic_cast<UISongLayer*>(
        GunLayerManager::ShowLayer(GunConsts::Layer::UISongLayer, songListContent));
    // The list layer has already been created here, but its songs are loaded only after this call.
    starEffect();
    if (list) list->loadSongList("settlement_play");
    SetNextSong();
    RefreshUI();
}

// Everything a result stores, in one commit: a crash may cost this play's credit, never half of it,
// and a restart never shows the result again to credit it twice.
void GameOverLayer::starEffect() {
    {
        // The inner braces set how long the transaction lives: it ends before the analytics call
        // and before KeepGoodCopy, so the good copy is taken after the credits and not in the
        // middle of them.
        GunGameData::Transaction credit;
        // Seeing a result once turns on the relive interstitial and ends the tutorial colour rule.
        if (GunGameData::GetInt("isFirstEnter", 1) == 1) GunGameData::SetInt("isFirstEnter", 0);
        if (stars_ == 3) GunGameData::localThreeStarCnt(GunGameData::localThreeStarCnt() + 1);
        if (!_isShowIntAds) GunGameData::IsShowRate(false);
        GunGameData::ShowGameOverLayerCount(GunGameData::ShowGameOverLayerCount() + 1);
        // A key won while three are already held is dropped: 2 becomes 3, and 3 stays 3.
        if (GunGameScene::lastPlay.mIsGetKey && GunGameData::KeyCnt() < kMaxKeys)
            GunGameData::KeyCnt(GunGameData::KeyCnt() + 1);
        // Without song data the whole method ends here: the flags, counters and key above are
        // still written, but there is no star record, diamonds or gold, and no good copy is kept.
        if (!songData) return;
        LocalSongData local = GunGameData::GetLocalSongData(songId_);
        // Only a better result replaces the record: 3 stars over a stored 2 are written, an equal
        // 2 leaves it alone. The unlock state and best score are carried over from the old record,
        // since the whole entry is replaced.
        if (local.starNum < stars_) {
            GunGameData::SetLocalSongData(songId_,
                                          LocalSongData(songId_, local.isUnlock, stars_, local.bestScore));
            GunGameData::SetSongZSCnt(songId_, diamondCount_);
        }
        // Outside the record check, so the diamonds are credited even when the star record does
        // not improve.
        GunGameData::ChangeMyDiamond(diamondCount_, "pass_reward");
        if (goldCount_ > 0) GunGameData::ChangeMyGold(goldCount_);
    }
    if (goldCount_ > 0)
        AnalyticDataHelper::Track("gain_coin", AnalyticProps{{"way", "playSong"}, {"num", goldCount_}});
    // A quiet moment with fresh progress: the good copy to fall back on.
    GunGameData::KeepGoodCopy();
}

// Searches by id in the order the table delivers. With songs A, B, C the song after A is B and the
// one after C is A; an unknown id gives B, or A if it is the only song.
const SongData* GameOverLayer::NextSongOf(int songId) {
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    if (songs.empty()) return nullptr;
    auto it =
        std::find_if(songs.begin(), songs.end(), [songId](const SongData* s) { return s->id == songId; });
    if (it == songs.end()) return songs.size() > 1 ? songs[1] : songs[0];
    ++it;
    return it == songs.end() ? songs.front() : *it;
}

void GameOverLayer::SetNextSong() {
    nextSongData = songData ? NextSongOf(songId_) : nullptr;
    // Only an isUnlock of exactly 1 counts as unlocked, the same test onClickNext makes, so the ad
    // badge and the button's behaviour agree. With no next song the badge is hidden and the button
    // does nothing.
    const bool locked = nextSongData && GunGameData::GetLocalSongData(nextSongData->id).isUnlock != 1;
    nextAd->SetActive(locked);
}

void GameOverLayer::RefreshUI() {
    songIcon->SetSprite("Atlas/songIcon", GunMySongs::IconSprite(songId_));
    text_perfect->text = engine::text::Format("x{0}", GunGameScene::lastPlay.session.PerfectCnt);
    text_good->text = engine::text::Format("x{0}", GunGameScene::lastPlay.session.GoodCnt);
    // The likely choice takes the preferred place: next after a finished song, else replay.
    engine::Button* preferred = GunGameScene::lastPlay.session.GameProcess >= 1 ? nextBtn : replayBtn;
    // Sibling indexes start at 0, so this is the second place among the children of the button
    // row.
    preferred->transform()->SetSiblingIndex(1);
    top->RefreshUI();
}

// Waits until `t` seconds after `start` on the game clock. Each step of the credits is timed from
// their common start, so a step that resumes a frame late does not push every later one back.
static engine::detail::WaitAwaiter At(float start, float t) {
    // With start 10 and t 1.5, a call at 11.02 waits 0.48 s; a call at 11.52 is already late and
    // waits 0 rather than a negative time.
    return engine::Seconds(std::max(0.0f, start + t - engine::Time::time()));
}

// Times below count from `start`, taken after the first second. Three stars appear at 0.5, 1.0 and
// 1.5 s, blink together at 2.5 s, and the gold begins at 3.1 s. With no stars the gold or the end
// step follows at once.
engine::Routine GameOverLayer::StarAnimation() {
    co_await engine::Seconds(1);
    // Keeps a second run from replaying the stars and starting another gold shower.
    if (_isShowEffect) co_return;
    _isShowEffect = true;
    const float start = engine::Time::time();
    const int s = stars_;
    for (int i = 1; i <= s; ++i) {
        co_await At(start, i * 0.5f);
        Audio()->playSound("star" + std::to_string(i), 1);
        starLst[i - 1]->SetActive(true);
    }
    starEffectTime = s * 0.5f + 1;
    if (s > 0) {
        co_await At(start, starEffectTime);
        for (int i = 0; i < s; ++i) starAniLst[i]->Play("blink");
        co_await At(start, starEffectTime + 0.6f);
    }
    if (s == 3) {
        huanhu->SetActive(true);
        StartRoutine(Cheer());
    }
    // The gold shower.
    if (goldCount_ == 0) {
        StartRoutine(ShowEnd());
        co_return;
    }
    for (int i = 0; i < kGoldIcons; ++i) StartRoutine(GoldIcon(i));
    // Shorter than the shower itself: the buttons appear at 0.819 s and take touches at 1.319 s,
    // while the last icons are still flying until about 1.75 s.
    goldEffectTime = 0.819f;
    StartRoutine(ShowEndAfter(goldEffectTime));
}

engine::Routine GameOverLayer::Cheer() {
    co_await engine::Seconds(0.5f);
    Audio()->playSound("cheer", 1);
}

engine::Routine GameOverLayer::GoldIcon(int i) {
    if (i > 0) co_await engine::Seconds(i * kGoldIconGap);
    engine::GameObject* icon = engine::Instantiate(*goldObj, goldTr);
    icon->transform()->SetLocalPosition({0, 0, 0});
    icon->SetActive(true);
    icon->transform()->SetLocalEulerAngles({0, 0, static_cast<float>(GunRandomUtil::getRandom(0, 45, 0))});
    // The integer draw is divided by 10, which gives a scale between 1.0 and 1.3.
    const float scale = GunRandomUtil::getRandom(10, 13, 0) / 10.0f;
    icon->transform()->SetLocalScale({scale, scale, scale});
    const engine::Vec3 from = icon->transform()->position();
    const engine::Vec3 to = topGold->position();
    // The path bends through the midpoint, shifted by at most 0.1 in x and y so that the icons do
    // not all follow one line.
    const engine::Vec3 mid{(from.x + to.x) / 2 + GunRandomUtil::getRandom(-1, 1, 0) / 10.0f,
                           (from.y + to.y) / 2 + GunRandomUtil::getRandom(-1, 1, 0) / 10.0f,
                           (from.z + to.z) / 2};
    engine::Ref<engine::GameObject> ref(icon);
    engine::DOPath(icon->transform(), {from, mid, to}, kGoldFlight, engine::PathType::CatmullRom)
        ->SetEase(engine::Ease::InSine)
        ->OnComplete([ref] {
            // The callback tests the Ref first, so an icon that has already gone is not destroyed
            // a second time.
            if (ref) engine::Destroy(ref.get());
        });
}

engine::Routine GameOverLayer::ShowEndAfter(float delay) {
    co_await engine::Seconds(delay);
    co_await ShowEnd();
}

// Can run twice, from the star animation and after a reward pop-up closes. The buttons and touches
// are switched on both times, while _isEndOffered lets the offers below through only once.
engine::Routine GameOverLayer::ShowEnd() {
    bottonRoot->SetActive(true);
    co_await engine::Seconds(0.5f);
    // Touches come half a second after the buttons appear; before this line the screen's own
    // buttons cannot be pressed.
    canvasGroup->blocksRaycasts = true;
    if (_isEndOffered) co_return;
    _isEndOffered = true;
    if (GunGameData::KeyCnt() == kMaxKeys) {
        GunLayerManager::ShowLayer(GunConsts::Layer::GunKeyCollectLayer);
        GunGlobalFunc::HideBanner();
    }
    // If three keys are held and a rating is due, both layers are opened here, the rating layer
    // second.
    if (!_isShowIntAds) {
        GunLayerManager::ShowLayer(GunConsts::Layer::GunRateLayer);
        GunGameData::IsShowRate(false);
    }
}

// Drops its own subscription first, so only the first reward pop-up to close brings the end step
// back, and only if the play earned diamonds.
void GameOverLayer::diamondEffect() {
    _rewardClose.Reset();
    if (diamondCount_ > 0) StartRoutine(ShowEndAfter(diamondEffectTime));
}

// Makes up for the interstitial that Awake skipped because the rating prompt was due.
void GameOverLayer::RateLayerClose() {
    GunGlobalFunc::ShowInterstitialVideo(AdType::ShowInts, "overNative");
}

void GameOverLayer::onClickReplay() {
    Audio()->playSound_btn();
    // Set before EnterGame so the new play starts with the flag already raised.
    GunPlaySession::IsReplay = true;
    // songId_ is read after this call, so the handler relies on the object outliving Close until
    // it returns.
    Close();
    GunGlobalFunc::EnterGame(songId_, "settlement_replay");
    AnalyticDataHelper::Track(EventName::click_overpage_replay, AnalyticProps{{"song_id", songId_}});
    AnalyticHelper::TrackEvent(EventDataType::click_replay, AnalyticProps{{"song_id", songId_}}, true);
}

// A locked next song leads to a rewarded ad and leaves the screen open; OnAdRewarded then unlocks
// and enters it. An unlocked one is entered directly, and isCanClickNext is cleared so a second
// press cannot enter again.
void GameOverLayer::onClickNext() {
    if (!isCanClickNext || !nextSongData) return;
    Audio()->playSound_btn();
    if (GunGameData::GetLocalSongData(nextSongData->id).isUnlock != 1) {
        GunGlobalFunc::ShowRewardAd(AdType::UnlockSong, this);
        return;
    }
    AnalyticDataHelper::Track(EventName::click_overpage_next,
                              AnalyticProps{{"songname", nextSongData->name}});
    GunGlobalFunc::EnterGame(nextSongData->id, "settlement_next");
    Close();
    isCanClickNext = false;
}

void GameOverLayer::OnAdRewarded(bool rewarded, AdType) {
    if (!rewarded) {
        GunTipWindow::Show("Ads not ready");
        isCanClickNext = true;
        return;
    }
    if (!nextSongData) return;
    // The unlock is stored before the check below, so a player who watched the ad keeps the song
    // even if the screen is already closing. The record starts as unlocked with 0 stars and a best
    // score of 0.
    GunGameData::SetLocalSongData(nextSongData->id, LocalSongData(nextSongData->id, 1, 0, 0));
    // A screen already on its way out must not start a game over whatever the player opened
    // instead.
    if (IsDestroyRequested()) return;
    Close();
    GunGlobalFunc::EnterGame(nextSongData->id, "settlement_next");
    isCanClickNext = false;
}

void GameOverLayer::onClickBack() {
    AnalyticDataHelper::Track(EventName::click_overpage_return, AnalyticProps{{"songname", songId_}});
    Audio()->playSound_btn();
    Close();
    GunLayerManager::ShowLayer(GunConsts::Layer::GunMainLayer);
    // The timer service outlives this screen, which is gone by then.
    GunTimerUtil::Instance()->After(0.2f, [] { GunGlobalFunc::ShowNativeIfReady("backNative"); });
}

void GameOverLayer::onClickSet() {
    Audio()->playSound_btn();
    GunLayerManager::ShowLayer(GunConsts::Layer::GunSetLayer);
}

void GameOverLayer::OnDestroy() {
    GunGlobalFunc::HideBanner();
    _rewardClose.Reset();
    _rateClose.Reset();
    // A play that earned a star ends the tutorial, and with it the free relives.
    if (stars_ >= 1) {
        GunGameData::IsGuide(0);
        // GameReliveLayer reads this count when it opens, so from here on a death offers the
        // rewarded ad instead of a free relive.
        GunPlaySession::FreeReliveCnt = 0;
    }
    LayerBase::OnDestroy();
}
