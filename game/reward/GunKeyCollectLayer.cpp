#include "game/reward/GunKeyCollectLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/messages/Messages.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AdsManager.h"
#include "game/ads/NativeAdManager.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/reward/GunKeyRewardItem.h"
#include "game/reward/GunRewardItem.h"
#include "game/reward/GunRewardUtil.h"
#include "game/table/GunKeyRewardTable.h"
#include "game/language/GunLanguagesTable.h"
#include "engine/text/Format.h"
#include "game/ui/GunConfirmLayer.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GunKeyCollectLayer);

// Atlas paths for sprites whose names are worked out at run time.
constexpr const char* kKeyAtlas = "Atlas/keyCollectLayer";

void GunKeyCollectLayer::Configure(const engine::Props& props) {
    LayerBase::Configure(props);
    rewardItem = props.String("rewardItem", rewardItem);
    chestSpacing = props.GetVec2("chestSpacing", chestSpacing);
}

void GunKeyCollectLayer::Awake() {
    for (int i = 0; i < 3; ++i)
        KeyLst.push_back(FindChild<engine::Image>("content/top/KeyLst/key" + std::to_string(i)));
    rewardItemRoot = FindChild<engine::Transform>("content/rewardItemRoot");
    bigReward = FindChild<GunRewardItem>("content/top/bigReward");
    adRoot = FindChild<engine::Transform>("content/bottom/adRoot")->gameObject();
    adGroup = adRoot->GetComponent<engine::CanvasGroup>();
    adBtn = FindChild<engine::Button>("content/bottom/adRoot/adBtn");
    commonRoot = FindChild<engine::Transform>("content/bottom/commonRoot")->gameObject();
    nextRoot = FindChild<engine::Transform>("content/bottom/nextRoot")->gameObject();
    nextBtn = FindChild<engine::Button>("content/bottom/nextRoot/nextBtn");
    closeBtn = FindChild<engine::Button>("content/closeBtn");

    // The three keys are spent the moment the chests open, so leaving early does not keep them;
    // spending them and using up the first opening's special weights are one commit.
    GunGameData::Transaction opening;
    GunGameData::KeyCnt(0);
    adBtn->onClick.AddListener([this] { OnAdBtnClick(); });
    closeBtn->onClick.AddListener([this] { OnCloseBtnClick(); });
    nextBtn->onClick.AddListener([this] { OnNextBtnClick(); });

    const bool isSpecial = GunGameData::IsFirstOpenKeyReward() == 0;
    std::vector<typeRewardPoolInfo> infos;
    for (auto& entry : GunKeyRewardTable::Instance()->GetRewardInfos(isSpecial))
        infos.push_back(typeRewardPoolInfo{RandomPool::Leaf(entry.info), entry.weights});
    _rewardPool = std::make_unique<GunRewardPool>(std::move(infos));
    GunGameData::IsFirstOpenKeyReward(1);
    StartRoutine(SettleAdRoot());
}

void GunKeyCollectLayer::OnDestroy() {
    for (engine::Button* b : {adBtn, closeBtn, nextBtn})
        if (b) b->onClick.RemoveAllListeners();
}

engine::Routine GunKeyCollectLayer::SettleAdRoot() {
    // The ad offer is laid out once, invisibly, so its first real showing does not jump.
    if (adGroup) adGroup->alpha = 0;
    adRoot->SetActive(true);
    co_await engine::Seconds(0.5f);
    adRoot->SetActive(false);
    if (adGroup) adGroup->alpha = 1;
    isDelayEnd = true;
    RefreshBtnRoot();
}

void GunKeyCollectLayer::Start() {
    SetBigReward();
    CreateRewardItems();
    KeyCnt(3);
}

void GunKeyCollectLayer::KeyCnt(int value) {
    _keyCnt = value;
    RefreshKeyShow();
    RefreshBtnRoot();
}

void GunKeyCollectLayer::SetBigReward() {
    const std::optional<typeRewardInfo> big = GunKeyRewardTable::Instance()->GetBigRewardInfo();
    if (!big) {
        bigReward->gameObject()->SetActive(false);
        return;
    }
    bigReward->Init(GunRewardUtil::ParseInt(big->type).value_or(0),
                    GunRewardUtil::ParseInt(big->value).value_or(0), true);
}

void GunKeyCollectLayer::CreateRewardItems() {
    auto tmpl = engine::Resources::LoadTemplate(rewardItem);
    if (!tmpl) return;
    for (int i = 0; i < ChestCount; ++i) {
        engine::GameObject* go = engine::Instantiate(tmpl, rewardItemRoot);
        auto* chest = go ? go->GetComponent<GunKeyRewardItem>() : nullptr;
        if (!chest) continue;
        go->SetName("chest" + std::to_string(i));
        if (auto* rt = go->GetComponent<engine::RectTransform>())
            rt->SetAnchoredPosition({(i % 3 - 1) * chestSpacing.x, (1 - i / 3) * chestSpacing.y});
        chest->InitData(_rewardPool.get(), this);
        rewardItems.push_back(chest);
    }
}

void GunKeyCollectLayer::RefreshKeyShow() {
    for (size_t i = 0; i < KeyLst.size(); ++i) {
        const char* sprite = static_cast<int>(i) < _keyCnt ? "jl_icn_ys2" : "jl_icn_ys3";
        KeyLst[i]->SetSprite(kKeyAtlas, sprite);
    }
}

void GunKeyCollectLayer::RefreshBtnRoot() {
    // Three keys to start and three per ad: nine chests take exactly two ads, so the third
    // run-out offers only "next".
    const bool adsLeft = _adCnt % 3 != 2;
    if (_keyCnt > 0) {
        if (isDelayEnd) adRoot->SetActive(false);
        nextRoot->SetActive(false);
        commonRoot->SetActive(true);
    } else if (adsLeft) {
        adRoot->SetActive(true);
        nextRoot->SetActive(false);
        commonRoot->SetActive(false);
    } else {
        if (isDelayEnd) adRoot->SetActive(false);
        nextRoot->SetActive(true);
        commonRoot->SetActive(false);
    }
}

void GunKeyCollectLayer::OnAdBtnClick() {
    // Answered through OnAdRewarded exactly once (or dropped inside the debounce); with neither a
    // native placement nor the ad facade the keys are granted at once.
    GunGlobalFunc::ShowRewardAd(AdType::GetKey, this);
}

void GunKeyCollectLayer::OnAdRewarded(bool rewarded, AdType) {
    if (!rewarded) {
        GunTipWindow::Show("Ads not ready");
        return;
    }
    _adCnt += 1;
    KeyCnt(KeysPerAd);
}

void GunKeyCollectLayer::OnCloseBtnClick() {
    // Keys are spent on entry and cannot be handed back (the chests' draw is already made), so
    // leaving with keys unused asks first; the close button and the back key both come here.
    if (_keyCnt > 0) {
        engine::Ref<GunKeyCollectLayer> self(this);
        GunLanguagesTable* lang = GunLanguagesTable::Instance();
        GunConfirmLayer::Ask(engine::text::Format(lang->Name("confirm_leave_chests"), _keyCnt), lang->Name("leave"),
                             [self] {
                                 if (self) self->Leave();
                             });
        return;
    }
    Leave();
}

void GunKeyCollectLayer::Leave() {
    Close();
    engine::Messages::Post("KeyCollectLayerClose", this);
    if (NativeAdManager::IsNativeReady("keyNative")) NativeAdManager::ShowNative("keyNative");
    // The chests cover the banner's place; it comes back if the game still wants it.
    if (AdsManager* ads = AdsManager::Instance(); ads && ads->IsBannerShow) ads->ShowBanner();
}

void GunKeyCollectLayer::OnNextBtnClick() {
    Leave();
}
