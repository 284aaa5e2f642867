/*
 * Draws a paged row of milestones with a fill bar and turns the page once its milestones are
 * collected. A derived bar fills list and localDataPath and calls RefreshData, which picks the
 * page and then draws it. When a reward pop-up closes, the order is reversed: the old page is
 * redrawn first, then the page is chosen again and, if it moved, a second row slides in. Both rows
 * are drawn by DrawRow from the same list and curAccrual.
 */
#include "game/login/GunAccrualRewardsBase.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/login/GunAccrualRewardItem.h"

// Child order becomes view order: view k of a row shows entry m + k of the list.
static std::vector<GunAccrualRewardItem*> ViewsUnder(engine::Transform* root) {
    std::vector<GunAccrualRewardItem*> views;
    for (int i = 0; i < root->childCount(); ++i)
        if (auto* v = root->GetChild(i)->gameObject()->GetComponent<GunAccrualRewardItem>())
            views.push_back(v);
    return views;
}

void GunAccrualRewardsBase::Awake() {
    sliced = FindChild<engine::Image>("showRewardRoot/bar/sliced");
    Anisliced = FindChild<engine::Image>("aniRewardRoot/bar/sliced");
    progressTxt = FindChild<engine::Text>("progressTxt");
    ani = GetComponent<engine::Animator>();
    showRewardRoot = FindChild<engine::Transform>("showRewardRoot");
    aniRewardRoot = FindChild<engine::Transform>("aniRewardRoot");
    showRewardRootPos = showRewardRoot->localPosition();
    aniRewardRootPos = aniRewardRoot->localPosition();
    accrualRewardLst = ViewsUnder(FindChild<engine::Transform>("showRewardRoot/items"));
    aniAccrualRewardLst = ViewsUnder(FindChild<engine::Transform>("aniRewardRoot/items"));
    // The number of views is the page size. Derived bars read it while building their list, so
    // Awake has to come before InitData.
    reachMaxCnt = static_cast<int>(accrualRewardLst.size());
    if (auto* rt = showRewardRoot->gameObject()->GetComponent<engine::RectTransform>())
        pageWidth = rt->sizeDelta().x;
    _closeSub = engine::Messages::Subscribe("RewardLayerClose",
                                            [this](const engine::Message&) { OnRewardLayerClose(); });
}

// The handler captures this, so the subscription must not outlive the bar.
void GunAccrualRewardsBase::OnDestroy() {
    _closeSub = {};
}

// localDataPath must be set before this is called; the milestone's value goes along as its format
// argument. A state of 1 means collected.
int GunAccrualRewardsBase::GetRewardState(int accrualValue) {
    const engine::text::FormatArg args[] = {accrualValue};
    return GunGameData::GetAccrualValueState(localDataPath, args);
}

void GunAccrualRewardsBase::SetRewardState(int accrualValue, int state) {
    const engine::text::FormatArg args[] = {accrualValue};
    GunGameData::ChangeAccrualValueState(localDataPath, args, state);
}

void GunAccrualRewardsBase::RefreshTextShow() {
    progressTxt->text = std::to_string(curAccrual);
}

void GunAccrualRewardsBase::RefreshData() {
    RefreshTextShow();
    RefreshPage();
    RefreshShow();
}

void GunAccrualRewardsBase::RefreshPage() {
    // At least 1, so a bar without views does not divide by zero below.
    const int n = std::max(reachMaxCnt, 1);
    const int count = static_cast<int>(list.size());
    int index = 0;
    while (index < count && curAccrual >= list[index].accrualValue &&
           GetRewardState(list[index].accrualValue) == 1)
        ++index;
    // Rounds down to a page start: with 5 views, index 7 gives 5. When all entries are collected
    // the last n stay in view, so 30 entries give 25.
    const int page = index < count ? index / n * n : std::max(count - n, 0);
    if (page != curMinIndex) isPlayAni = true;
    curMinIndex = page;
}

float GunAccrualRewardsBase::DrawRow(const std::vector<GunAccrualRewardItem*>& row, int m) {
    const int n = static_cast<int>(row.size());
    if (n == 0) return 0;
    auto valueAt = [&](int k) {
        const int i = m + k;
        return i >= 0 && i < static_cast<int>(list.size()) ? list[i].accrualValue : 0;
    };
    reachIndex = n - 1;
    // Running from right to left leaves reachIndex at the leftmost milestone not below curAccrual,
    // or at the last view when all are passed. A view is activated before Init so that it has
    // woken and found its widgets.
    for (int k = n - 1; k >= 0; --k) {
        const int i = m + k;
        const bool present = i >= 0 && i < static_cast<int>(list.size());
        row[k]->gameObject()->SetActive(present);
        if (!present) continue;
        row[k]->Init(this, list[i], curAccrual);
        if (list[i].accrualValue >= curAccrual) reachIndex = k;
    }
    const float slot = 1.0f / static_cast<float>(n);
    const int r = reachIndex;
    float fill = 0;
    if (r > 0) {
        const int span = valueAt(r) - valueAt(r - 1);
        // Full slots up to the previous milestone plus a share of the next. With milestones 2, 4,
        // 6, 8, 10 and a count of 5, r is 2 and the fill is 0.4 + 0.2 * 1 / 2 = 0.5. A span that
        // is not positive, as when entry r is absent, counts as a full slot.
        fill = r * slot + (span > 0 ? slot * static_cast<float>(curAccrual - valueAt(r - 1)) / span : slot);
    } else {
        // The first view has no left neighbour, so its slot is measured from 0.
        fill = valueAt(0) > 0 ? slot * static_cast<float>(curAccrual) / valueAt(0) : 0;
    }
    return std::clamp(fill, 0.0f, 1.0f);
}

void GunAccrualRewardsBase::RefreshShow() {
    RefreshTextShow();
    sliced->SetFillAmount(1);
    sliced->SetFillAmount(DrawRow(accrualRewardLst, curMinIndex));
}

void GunAccrualRewardsBase::OnRewardLayerClose() {
    RefreshTextShow();
    RefreshShow();
    // Must follow RefreshShow: choosing the page first would make the visible row jump to the new
    // page before the slide.
    RefreshPage();
    if (!isPlayAni) return;
    isPlayAni = false;
    StartRoutine(TurnPage());
}

engine::Routine GunAccrualRewardsBase::TurnPage() {
    // The second row is only shown for the turn; its views wake when it does.
    aniRewardRoot->gameObject()->SetActive(true);
    Anisliced->SetFillAmount(DrawRow(aniAccrualRewardLst, curMinIndex));
    if (ani) ani->Play("turn");
    // The new page slides in from the right while the old one leaves to the left.
    const engine::Vec3 step{pageWidth, 0, 0};
    aniRewardRoot->SetLocalPosition(showRewardRootPos + step);
    engine::DOLocalMove(showRewardRoot, showRewardRootPos - step, 0.8f);
    engine::DOLocalMove(aniRewardRoot, showRewardRootPos, 0.8f);
    // Longer than the 0.8 second moves, so both rows have arrived before the first one is redrawn.
    co_await engine::Seconds(1.0f);
    // Redraws the first row, now off to the left, with the new page. Both rows then show the same
    // entries, and the first can take its place back as the second is hidden.
    RefreshShow();
    co_await engine::Seconds(0.2f);
    showRewardRoot->SetLocalPosition(showRewardRootPos);
    aniRewardRoot->SetLocalPosition(aniRewardRootPos);
    aniRewardRoot->gameObject()->SetActive(false);
}
