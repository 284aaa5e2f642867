/*
 * Opens one chest per key: a click draws from the pool, takes a key from the layer and starts
 * Reveal, which fills the hidden widget, waits a second and then uncovers it. Awake has to bind
 * the children before InitData hides the widget and hands over the pool and the layer. An ordinary
 * reward is granted during the reveal, while a big one is left to ShowRewardLayer.
 */
#include "game/reward/GunKeyRewardItem.h"

#include <random>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunConsts.h"
#include "game/reward/GunKeyCollectLayer.h"
#include "game/reward/GunRewardItem.h"
#include "game/reward/GunRewardPool.h"
#include "game/reward/GunRewardUtil.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GunKeyRewardItem);

static constexpr int kKeyChestLayer = static_cast<int>(GunConsts::Layer::GunKeyCollectLayer);

void GunKeyRewardItem::Awake() {
    ani = GetComponent<engine::Animator>();
    item = FindChild<GunRewardItem>("item");
    mask = FindChild<engine::Transform>("mask")->gameObject();
    rewardBtn = GetComponent<engine::Button>();
    rewardBtn->onClick.AddListener([this] { OnRewardBtnClick(); });
    // Nine chests bobbing in step look mechanical; each starts somewhere in its loop.
    std::uniform_real_distribution<float> phase(0.0f, 1.0f);
    if (ani && isCanShowNormal) ani->Play("normal", -1, phase(RandomPool::Generator()));
}

void GunKeyRewardItem::OnDestroy() {
    if (rewardBtn) rewardBtn->onClick.RemoveAllListeners();
}

// Needs Awake to have run, since item is bound there. Until both pointers are set, a click does
// nothing.
void GunKeyRewardItem::InitData(GunRewardPool* rewardPool, GunKeyCollectLayer* parent) {
    _rewardPool = rewardPool;
    _parent = parent;
    item->gameObject()->SetActive(false);
}

void GunKeyRewardItem::OnRewardBtnClick() {
    if (isRewardClick || !_parent || !_rewardPool) return;
    if (_parent->KeyCnt() <= 0) {
        GunTipWindow::Show("3 more keys needed");
        return;
    }
    _drawn = _rewardPool->GetReward();
    if (!_drawn) return;  // a table with fewer rows than chests: the rest stay shut, key kept
    // Set only with a reward in hand, so a refused click leaves the chest usable, and before the
    // reveal starts, so a second click can't draw again or take another key.
    isRewardClick = true;
    _parent->KeyCnt(_parent->KeyCnt() - 1);
    if (ani) ani->Play("open");
    StartRoutine(Reveal());
}

engine::Routine GunKeyRewardItem::Reveal() {
    const int type = GunRewardUtil::ParseInt(_drawn->type).value_or(0);
    const int value = GunRewardUtil::ParseInt(_drawn->value).value_or(0);
    // Passing true keeps the widget from granting, because the payment is made below. Showing goes
    // first: widget and GetReward each look up the next fire or charm themselves, and after a
    // grant that lookup could give another one.
    item->Init(type, value, true, GunRewardUtil::SongFallbackDiamonds(kKeyChestLayer));
    // The big reward is paid by its announcement so it is granted exactly once.
    if (!_drawn->isBigReward) GunRewardUtil::GetReward(type, value, kKeyChestLayer);
    co_await engine::Seconds(1.0f);
    GunAudioScript::getAudioScript()->playSound("add_diamond", 1);
    if (_drawn->isBigReward) GunRewardUtil::ShowRewardLayer(_drawn->type, _drawn->value, false);
    item->gameObject()->SetActive(true);
    mask->SetActive(false);
}
