/*
 * Runs the star prompt from picking to the review request. Awake numbers the star buttons,
 * ChooseStars records and lights the pick, and OnClickEnsure reports it, closes the prompt and,
 * from four stars up, chooses between the in-app review and RateUs by the time kept in
 * GunGameData.
 */
#include "game/settings/GunRateLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/messages/Messages.h"
#include "engine/ui/Button.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/base/GunGlobalFunc.h"
#include "game/base/GunReviewUtils.h"
#include "game/data/GunGameData.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GunRateLayer);

void GunRateLayer::Awake() {
    LayerBase::Awake();
    root = FindChild<engine::Transform>("root");
    content = FindChild<engine::Transform>("root/content");
    closeBtn = FindChild<engine::Button>("root/closeBtn");
    ensureBtn = FindChild<engine::Button>("root/ensureBtn");
    closeBtn->onClick.AddListener([this] { OnClickClose(); });
    ensureBtn->onClick.AddListener([this] { OnClickEnsure(); });
    // Requested as the prompt opens, ahead of the Rate call that OnClickEnsure may make.
    GunReviewUtils::Instance()->RequestReviewInfo();
    AnalyticDataHelper::Track("enter_rate");
    engine::Transform* stars = FindChild<engine::Transform>("root/content/stars");
    for (int i = 0; i < stars->childCount(); ++i) {
        auto* btn = stars->GetChild(i)->gameObject()->GetComponent<engine::Button>();
        if (!btn) continue;
        // Numbered by the buttons found so far, not by child index: if the third child has no
        // button, the fourth becomes star 3.
        const int n = static_cast<int>(starLst.size()) + 1;
        btn->onClick.AddListener([this, n] { ChooseStars(n); });
        starLst.push_back(btn);
    }
}

void GunRateLayer::ChooseStars(int n) {
    _starCnt = n;
    ensureBtn->gameObject()->SetActive(true);
    for (size_t i = 0; i < starLst.size(); ++i) {
        engine::Transform* lit =
            starLst[i]->transform()->childCount() > 0 ? starLst[i]->transform()->GetChild(0) : nullptr;
        // With n = 3, indexes 0 to 2 are lit and the rest switched off, so a lower second pick
        // also clears stars.
        if (lit) lit->gameObject()->SetActive(static_cast<int>(i) < n);
    }
}

void GunRateLayer::OnClickClose() {
    engine::Messages::Post("RateLayerClose", this);
    Close();
}

void GunRateLayer::OnClickEnsure() {
    AnalyticDataHelper::Track("click_rate", AnalyticProps{{"star", _starCnt}});
    OnClickClose();
    if (_starCnt < 4) return;
    // A desktop build has no store listing to send the player to (the build settings leave its
    // address empty), so the player is thanked here whatever the review or store page does.
    GunTipWindow::Show("rate_thanks");
    const engine::DateTime now = engine::Clock::Now();
    // ReviewTime holds the moment from which Rate may be called again, one month after the last
    // call. A press ten days after it goes to RateUs, which leaves that time unchanged.
    if (now < engine::DateTime(GunGameData::ReviewTime())) {
        GunGlobalFunc::RateUs();
    } else {
        GunReviewUtils::Instance()->Rate();
        GunGameData::ReviewTime(now.AddMonths(1).Ticks());
    }
}
