/*
 * Draws the player's stars and keys against their next rewards and handles the claims. InitChapter
 * reloads the milestones and the star count and calls Show, which draws the key side itself and
 * leaves the star side to RefreshMilestone. After a claim, "RewardLayerClose" runs InitChapter
 * through the subscription made in Awake, and the next open milestone is drawn. Awake itself draws
 * nothing, so the owner has to call InitChapter for the first drawing.
 */
#include "game/song/GunSongChapter.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/reward/GunRewardUtil.h"
#include "game/table/ChapterData.h"
#include "game/table/GunChapterTable.h"
#include "game/table/TableUtil.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GunSongChapter);

void GunSongChapter::Awake() {
    starTxt = FindChild<engine::Text>("starTxt");
    progressStarTxt = FindChild<engine::Text>("star/progressStarTxt");
    starSlider = FindChild<engine::RectTransform>("star/starSlider");
    btn_starReward = FindChild<engine::Button>("star/btn_starReward");
    starRewardAni = FindChild<engine::Animator>("star/btn_starReward");
    starRed = FindChild<engine::GameObject>("star/btn_starReward/starRed");
    progressKeyTxt = FindChild<engine::Text>("key/progressKeyTxt");
    keySlider = FindChild<engine::RectTransform>("key/keySlider");
    btn_keyReward = FindChild<engine::Button>("key/btn_keyReward");
    keyRewardAni = FindChild<engine::Animator>("key/btn_keyReward");
    keyTxt = FindChild<engine::Text>("key/btn_keyReward/keyTxt");
    keyRed = FindChild<engine::GameObject>("key/btn_keyReward/keyRed");
    btn_dailyLogin = TryFindChild<engine::Button>("btn_dailyLogin");

    btn_starReward->onClick.AddListener([this] { OnClickStarReward(); });
    btn_keyReward->onClick.AddListener([this] { OnClickKeyReward(); });
    if (btn_dailyLogin) btn_dailyLogin->onClick.AddListener([this] { OnClickDailyLogin(); });
    rewardClose_ =
        engine::Messages::Subscribe("RewardLayerClose", [this](const engine::Message&) { InitChapter(); });
    keyClose_ = engine::Messages::Subscribe("KeyCollectLayerClose",
                                            [this](const engine::Message&) { InitChapter(); });
}

// The callbacks capture this, so they must not outlive the component.
void GunSongChapter::OnDestroy() {
    rewardClose_.Reset();
    keyClose_.Reset();
}

// The star count is read here and not in Show, so after a change in stars Show alone would draw
// the old number. A chapter missing from the table gives an empty list.
void GunSongChapter::InitChapter() {
    auto* table = GunChapterTable::Instance();
    list = table->HasChapter(kChapter) ? table->GetChapterData(kChapter) : std::vector<const ChapterData*>{};
    _curStar = GunGameData::GetStar();
    Show();
}

void GunSongChapter::Show() {
    starTxt->SetText(engine::text::Format(" {0:D2}", _curStar));
    const int keys = GunGameData::KeyCnt();
    progressKeyTxt->SetText(engine::text::Format("0{0}/03", keys));
    // A third of the bar for each key: 2 keys give 2 * 192 / 3 = 128.
    keySlider->SetSizeDelta({keys * kBarWidth / 3, kBarHeight});
    keyTxt->SetText(engine::text::Format("0{0}", keys));
    _isCanKeyClick = keys == 3;
    keyRed->SetActive(_isCanKeyClick);
    keyRewardAni->Play(_isCanKeyClick ? "wiggle" : "empty");
    RefreshMilestone();
}

// Takes the first milestone in list order whose state is still 0, so the table's order decides
// which one is next.
void GunSongChapter::RefreshMilestone() {
    for (const ChapterData* m : list) {
        if (GunGameData::GetChapterStarState(kChapter, m->star) != 0) continue;
        progressStarTxt->SetText(engine::text::Format(" {0:D2}", _curStar) + "/" +
                                 engine::text::Format(" {0:D2}", m->star));
        // 30 stars of 40 give 0.75 and a bar 144 wide; more stars than asked stop at 1, and a
        // milestone of 0 stars counts as full without a division.
        _starProgress = m->star > 0 ? std::min(1.f, static_cast<float>(_curStar) / m->star) : 1.f;
        starSlider->SetSizeDelta({_starProgress * kBarWidth, kBarHeight});
        _curChapterData = m;
        _isCanStarClick = _curStar >= m->star;
        starRed->SetActive(_isCanStarClick);
        starRewardAni->Play(_isCanStarClick ? "wiggle" : "empty");
        return;
    }
}

void GunSongChapter::OnClickStarReward() {
    if (!_isCanStarClick || !_curChapterData) {
        GunTipWindow::Show("Not Enough Stars");
        return;
    }
    const ChapterData* m = _curChapterData;
    GunGameData::Transaction claim;  // the milestone marked claimed and its reward, together
    // While the flag is 1 the claim is tracked under an event name of its own and clears the flag,
    // so later claims take the other branch.
    if (GunGameData::IsFirstGetStarReward() == 1) {
        GunGameData::IsFirstGetStarReward(0);
        AnalyticDataHelper::Track("nu_click_starreward", AnalyticProps{{"star", m->star}});
    } else {
        AnalyticDataHelper::Track("click_starreward", AnalyticProps{{"star", m->star}});
    }
    if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound_btn();
    // A second press before the redraw now gets the tip instead of the reward again.
    _isCanStarClick = false;
    // Claimed before the pop-up can answer, so its "RewardLayerClose" redraws the next milestone.
    GunGameData::ChangeChapterStarState(kChapter, m->star, 1);
    // A reward "2_50" splits into type "2" and value "50"; the final false asks for the grant and
    // not just the show.
    const std::vector<std::string> parts = TableUtil::Split(m->reward, '_');
    if (parts.size() >= 2) GunRewardUtil::ShowRewardLayer(parts[0], parts[1], false);
}

// Asks for the key count afresh instead of using _isCanKeyClick, which dates from the last Show.
// No key is spent here; the card redraws on "KeyCollectLayerClose".
void GunSongChapter::OnClickKeyReward() {
    if (GunGameData::KeyCnt() < 3) {
        GunTipWindow::Show("Not Enough Keys");
        return;
    }
    if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound_btn();
    GunLayerManager::ShowLayer(GunConsts::Layer::GunKeyCollectLayer);
}

void GunSongChapter::OnClickDailyLogin() {
    GunLayerManager::ShowLayer(GunConsts::Layer::UIDailyLoginLayer);
}
