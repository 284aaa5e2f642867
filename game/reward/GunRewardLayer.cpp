/*
 * Fills a pop-up with one widget per reward and lets the player close it after a delay. Awake
 * finds the children, hides the close button and starts the timer; Init then splits the two
 * parallel lists and creates the widgets under the reward root. The granting is done by the
 * widgets, which receive the show-only flag unchanged.
 */
#include "game/reward/GunRewardLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/messages/Messages.h"
#include "engine/ui/Button.h"
#include "game/audio/GunAudioScript.h"
#include "game/reward/GunRewardItem.h"
#include "game/reward/GunRewardUtil.h"
#include "game/table/TableUtil.h"

ENGINE_COMPONENT(GunRewardLayer);

void GunRewardLayer::Configure(const engine::Props& props) {
    LayerBase::Configure(props);
    rewardItem = props.String("rewardItem", rewardItem);
}

void GunRewardLayer::Awake() {
    s_instance = engine::Ref(this);
    rewardRoot = FindChild<engine::Transform>("root/rewardRoot");
    btn_close = FindChild<engine::Button>("root/btn_close");
    btn_close->gameObject()->SetActive(false);
    btn_close->onClick.AddListener([this] { OnClickClose(); });
    GunAudioScript::getAudioScript()->playSound("rewardpopup", 1);
    StartRoutine(ShowClose());
}

void GunRewardLayer::OnDestroy() {
    if (btn_close) btn_close->onClick.RemoveAllListeners();
}

engine::Routine GunRewardLayer::ShowClose() {
    // Held back so a tap meant for the screen beneath does not dismiss the reward unseen.
    co_await engine::Seconds(closeDelay);
    btn_close->gameObject()->SetActive(true);
}

void GunRewardLayer::Init(const std::string& types, const std::string& values, bool isOnlyShow) {
    const std::vector<std::string> typeList = TableUtil::Split(types, '_');
    const std::vector<std::string> valueList = TableUtil::Split(values, '_');
    if (types.empty()) return;
    auto tmpl = engine::Resources::LoadTemplate(rewardItem);
    if (!tmpl) return;
    // Exactly three listed types shrink the widgets to 0.8; other counts keep full size. Entries
    // skipped below still count towards the three.
    const float scale = typeList.size() == 3 ? 0.8f : 1.0f;
    // Types and values pair up by position, and the shorter list sets the end: three types with
    // two values give two widgets.
    for (size_t i = 0; i < typeList.size() && i < valueList.size(); ++i) {
        const std::optional<int> type = GunRewardUtil::ParseInt(typeList[i]);
        const std::optional<int> value = GunRewardUtil::ParseInt(valueList[i]);
        // A pair that is not two whole numbers is skipped and the rest are still shown.
        if (!type || !value) continue;
        engine::GameObject* go = engine::Instantiate(tmpl, rewardRoot);
        if (!go) continue;
        go->transform()->SetLocalScale({scale, scale, 1});
        if (auto* item = go->GetComponent<GunRewardItem>()) item->Init(*type, *value, isOnlyShow);
    }
}

void GunRewardLayer::OnClickClose() {
    // Posted before Close, while the layer passed along is still open.
    engine::Messages::Post("RewardLayerClose", this);
    Close();
}
