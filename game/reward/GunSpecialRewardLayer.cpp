/*
 * Presents one gun level, gun fire or charm. Awake binds the children, hides the close button and
 * starts the entrance; WaitEntrance then brings the button back through onInvoke. Init, called by
 * ShowRewardLayer once the layer exists, stores the info and sets up the picture, the equip button
 * and the comparison rows. Both buttons end in OnClickClose, which posts the message and closes.
 */
#include "game/reward/GunSpecialRewardLayer.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/messages/Messages.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunTimerUtil.h"
#include "game/data/GunGameData.h"
#include "game/reward/GunSpecialRewardDesItem.h"
#include "game/reward/eRewardType.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunSpecialRewardLayer);

// Atlas paths for sprites whose names are worked out at run time.
constexpr const char* kCharmAtlas = "Atlas/charm";
constexpr const char* kGunFireAtlas = "Atlas/gunFire";

void GunSpecialRewardLayer::Configure(const engine::Props& props) {
    LayerBase::Configure(props);
    desItem = props.String("desItem", desItem);
}

void GunSpecialRewardLayer::Awake() {
    // GunProgressWiring checks s_instance right after ShowRewardLayer to learn whether this pop-up
    // will unfreeze the canvas, so it has to be set as early as this.
    s_instance = engine::Ref(this);
    desItemRoot = FindChild<engine::Transform>("root/desItemRoot");
    renderTextureRoot = FindChild<engine::Transform>("root/renderTextureRoot")->gameObject();
    btn_close = FindChild<engine::Button>("root/btn_close");
    btn_equip = FindChild<engine::Button>("root/btn_equip");
    icon = FindChild<engine::Image>("root/iconAni/icon");
    iconAni = FindChild<engine::Animator>("root/iconAni");
    showAni = FindChild<engine::Animator>("root");
    // Hidden after it is bound, and shown again by onInvoke, so the pop-up can't be dismissed with
    // it during the entrance.
    btn_close->gameObject()->SetActive(false);
    GunAudioScript::getAudioScript()->playSound("rewardpopup", 1);
    btn_close->onClick.AddListener([this] { OnClickClose(); });
    btn_equip->onClick.AddListener([this] { OnEquipBtnClick(); });
    // Whatever opened this pop-up may have frozen the main canvas; it never stays frozen long.
    // The event captures nothing of this layer, so it may outlive a quick close (by equip) and
    // still give the touches back.
    GunTimerUtil::Instance()->After(1.0f, [] { GunLayerManager::SetOperationsState(true); });
    // Started before the routine, which waits for this animation to finish.
    showAni->Play("show");
    StartRoutine(WaitEntrance());
}

// The listeners capture this, so they are removed before the layer goes. The null checks cover
// buttons that were never bound.
void GunSpecialRewardLayer::OnDestroy() {
    if (btn_close) btn_close->onClick.RemoveAllListeners();
    if (btn_equip) btn_equip->onClick.RemoveAllListeners();
}

engine::Routine GunSpecialRewardLayer::WaitEntrance() {
    co_await engine::Until([this] { return showAni->IsFinished(); });
    onInvoke();
}

void GunSpecialRewardLayer::onInvoke() {
    btn_close->gameObject()->SetActive(true);
    // Repeats what the one-second timer does. Whichever comes first frees the canvas, and the
    // second call sets the same state again.
    GunLayerManager::SetOperationsState(true);
}

// Relies on the pointers bound in Awake. The info is copied, because the equip button needs its
// type and skinId after the caller's object is gone.
void GunSpecialRewardLayer::Init(const typeSpecialRewardInfo& info) {
    _specialRewardInfo = info;
    switch (static_cast<eRewardType>(info.type)) {
        case eRewardType::eCharmSkin:
            renderTextureRoot->SetActive(false);
            iconAni->gameObject()->SetActive(true);
            // Charm icons carry a suffix that fire icons lack: charm 5 uses the sprite "5_ui",
            // fire 5 just "5".
            icon->SetSprite(kCharmAtlas, info.skinId + "_ui");
            iconAni->Play("charm_get");
            break;
        case eRewardType::eGunFireSkin:
            renderTextureRoot->SetActive(false);
            icon->SetSprite(kGunFireAtlas, info.skinId);
            iconAni->gameObject()->SetActive(true);
            iconAni->Play("fire_get");
            break;
        case eRewardType::eGunSkin:
            // Wears the gun straight away by storing its skin id, then swaps the icon for the
            // preview object.
            GunGameData::SkinId(info.skinId);
            renderTextureRoot->SetActive(true);
            iconAni->gameObject()->SetActive(false);
            break;
        default:
            break;
    }
    // A gun level is worn at once; only skins offer the choice.
    btn_equip->gameObject()->SetActive(info.type != static_cast<int>(eRewardType::eGunSkin));
    auto tmpl = engine::Resources::LoadTemplate(desItem);
    // Without the row template the pop-up still works; it just shows no comparison.
    if (!tmpl) return;
    for (const typeSpecialRewardDesInfo& row : info.desInfos) {
        engine::GameObject* go = engine::Instantiate(tmpl, desItemRoot);
        // A template without the row component is skipped instead of failing the whole pop-up.
        if (auto* item = go ? go->GetComponent<GunSpecialRewardDesItem>() : nullptr)
            item->Init(row.Title, row.Now, row.Next);
    }
}

// The type stored by Init decides which equipped id is written. Granting is not done here:
// ShowRewardLayer has already unlocked the skin unless it was asked only to show it.
void GunSpecialRewardLayer::OnEquipBtnClick() {
    if (_specialRewardInfo.type == static_cast<int>(eRewardType::eCharmSkin))
        GunGameData::CharmSkinId(_specialRewardInfo.skinId);
    if (_specialRewardInfo.type == static_cast<int>(eRewardType::eGunFireSkin))
        GunGameData::GunFireSkinId(_specialRewardInfo.skinId);
    // Leaves through the same path as the close button, so listeners to "RewardLayerClose" hear of
    // it either way.
    OnClickClose();
}

void GunSpecialRewardLayer::OnClickClose() {
    // Posted ahead of Close(), while the layer passed along is still open.
    engine::Messages::Post("RewardLayerClose", this);
    Close();
}
