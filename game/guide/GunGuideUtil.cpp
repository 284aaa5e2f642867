/*
 * Decides which tutorial step may show and puts the pointing hand on screen. InitGuideArrayDatas
 * joins the table's steps with stored progress; a registered GuideBtn then asks IsGuide and
 * IsConditionEnough during its refresh and calls TriggerAni when both agree. FinishGuide advances
 * the sequence, removes the hand and refreshes the live targets, so the next step can appear at
 * once. Targets, hands and tweens sit in separate maps keyed by target id, and DestroyHand clears
 * the last two together.
 */
#include "game/guide/GunGuideUtil.h"
#include "game/composition/GunCompositionUtil.h"

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/text/Culture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/data/GunGameData.h"
#include "game/guide/GuideBtn.h"
#include "game/table/GuideTable.h"
#include "game/table/TableUtil.h"
#include "game/ui/GunCommonUtil.h"
#include "game/ui/GunLayerManager.h"

// Progress is read back from the store, so steps finished without a real end are forgotten here.
// If 0 is stored and step 1 was finished only in memory, step 1 is next again after this call.
void GunGuideUtil::InitGuideArrayDatas() {
    _curGuideArrayDatas.clear();
    for (const GuideData& row : GuideTable::Instance()->GetAllItem())
        _curGuideArrayDatas[row.GuideArrayIndex].guideBtns[row.GuideIndex] = &row;
    for (auto& [sequence, data] : _curGuideArrayDatas)
        data.endIndex = GunGameData::GetEndGuideIndex(sequence);
}

// A step is due only directly after the last finished one: endIndex -1 makes step 0 due, endIndex
// 2 makes step 3 due. This is not a plain query for a sequence missing from the map: asking for
// step 0 returns true and records endIndex 0, so the same question then returns false.
bool GunGuideUtil::IsGuide(int arrayIndex, int index) {
    auto it = _curGuideArrayDatas.find(arrayIndex);
    if (it != _curGuideArrayDatas.end()) return index == it->second.endIndex + 1;
    if (index != 0) return false;
    _curGuideArrayDatas[arrayIndex].endIndex = 0;
    return true;
}

// An unknown comparison number counts as not met, which keeps the hint hidden.
bool GunGuideUtil::IsEnough(int cnt, int singalType, int value) {
    switch (static_cast<eGuideSignalType>(singalType)) {
        case eGuideSignalType::eGreater:
            return cnt > value;
        case eGuideSignalType::eEqual:
            return cnt == value;
        case eGuideSignalType::eSmaller:
            return cnt < value;
        default:
            return false;
    }
}

// Reads one clause as numbers, the first choosing the kind of test. "1-1-5" becomes 1, 1, 5: total
// stars, greater than, 5, so 6 stars pass and 5 do not.
bool GunGuideUtil::IsClauseEnough(const std::string& clause) const {
    std::vector<int> numbers;
    for (const std::string& part : TableUtil::Split(clause, '-')) {
        int n = 0;
        // A clause that is not all numbers is a content mistake; the hint waits rather than
        // pointing at the wrong moment.
        if (!engine::text::TryParseInt(part, n)) return false;
        numbers.push_back(n);
    }
    switch (static_cast<eGuideConditionType>(numbers.front())) {
        case eGuideConditionType::eGameStar:
            // The size test comes first, so a star clause without its comparison or value fails
            // instead of reading past the vector's end.
            return numbers.size() == 3 && IsEnough(GunGameData::GetStar(), numbers[1], numbers[2]);
        case eGuideConditionType::eGuide:
            return GunGameData::IsGuide() != 0;
        case eGuideConditionType::eIsGunCanComposition:
            return !GunCompositionUtil::IsGunCanComposition;
        case eGuideConditionType::eFirstGetStarReward:
            return GunGameData::IsFirstGetStarReward() != 0;
        default:
            // Unlike an unknown comparison, an unknown clause kind does not hold the hint back.
            return true;
    }
}

// Clauses are joined by "and": the first one that fails settles the answer. Empty text means no
// condition.
bool GunGuideUtil::IsConditionEnough(const std::string& guideCondition) const {
    if (guideCondition.empty()) return true;
    for (const std::string& clause : TableUtil::Split(guideCondition, ':'))
        if (!IsClauseEnough(clause)) return false;
    return true;
}

// The latest registration for an id replaces the earlier one. That is why GuideBtn checks that it
// is still the registered target before it removes the id.
void GunGuideUtil::AddGuideBtn(GuideBtn* guideBtn, int64_t sid) {
    _guideBtns[sid] = engine::Ref<GuideBtn>(guideBtn);
}

void GunGuideUtil::RemoveGuideBtn(int64_t sid) {
    DestroyHand(sid);
    _guideBtns.erase(sid);
}

GuideBtn* GunGuideUtil::GetGuideBtn(int64_t sid) const {
    auto it = _guideBtns.find(sid);
    return it == _guideBtns.end() ? nullptr : it->second.get();
}

engine::GameObject* GunGuideUtil::GetGuideObj(int64_t sid) const {
    auto it = _guideObjs.find(sid);
    return it == _guideObjs.end() ? nullptr : it->second.get();
}

// The tween is killed before its hand is destroyed, because it loops without end and moves that
// hand's transform. An id with no hand or tween is left as it is.
void GunGuideUtil::DestroyHand(int64_t sid) {
    if (auto t = _handTweens.find(sid); t != _handTweens.end()) {
        if (t->second) t->second->Kill();
        _handTweens.erase(t);
    }
    if (auto it = _guideObjs.find(sid); it != _guideObjs.end()) {
        if (it->second) engine::Destroy(it->second.get());
        _guideObjs.erase(it);
    }
}

// The order matters. The new endIndex must be in place before the refresh, or the next step would
// not be due; the old hand must go first too, or a new hand shown for the same id would be
// destroyed with it.
void GunGuideUtil::FinishGuide(const GuideData& data, int64_t sid) {
    _curGuideArrayDatas[data.GuideArrayIndex].endIndex = data.GuideIndex;
    if (data.IsRealEnd == 1) GunGameData::SetEndGuideIndex(data.GuideArrayIndex, data.GuideIndex);
    DestroyHand(sid);
    RefreshAllGuide();
}

void GunGuideUtil::RefreshAllGuide() {
    // A refresh may register or drop targets (a hand shown re-parents objects), so walk a copy.
    std::vector<engine::Ref<GuideBtn>> targets;
    for (auto& [sid, btn] : _guideBtns) targets.push_back(btn);
    for (auto& btn : targets)
        if (btn) btn->RefreshGuide();
}

// Shows a hand for one id (a click) or for two joined by ":" (a drag from the first to the
// second). All ids are parsed before anything is created, so malformed text leaves the screen
// unchanged.
void GunGuideUtil::TriggerAni(const std::string& triggerSid, engine::Transform* parent) {
    if (triggerSid.empty()) return;
    std::vector<int64_t> ids;
    for (const std::string& part : TableUtil::Split(triggerSid, ':')) {
        int64_t id = 0;
        if (!engine::text::TryParseInt64(part, id)) return;
        ids.push_back(id);
    }
    auto tmpl = engine::Resources::LoadTemplate(HandTemplate);
    if (!tmpl) return;
    const int64_t firstId = ids.front();
    GuideBtn* first = GetGuideBtn(firstId);
    engine::Transform* under = first ? first->transform() : parent;
    engine::GameObject* hand = engine::Instantiate(tmpl, under);
    if (!hand) return;
    // One hand per target: a second trigger for the same id replaces the first, on screen too.
    DestroyHand(firstId);
    _guideObjs[firstId] = engine::Ref<engine::GameObject>(hand);
    auto* animator = hand->GetComponent<engine::Animator>();

    if (ids.size() == 1) {
        if (animator) animator->Play("click");
        if (first) {
            // Placed while still a child of the target, because the centre is in the target's
            // local coordinates; only then is it moved under the screen.
            hand->transform()->SetLocalPosition(
                GunCommonUtil::GetCenterLocalPosition(first->GetComponent<engine::RectTransform>()));
            if (parent) hand->transform()->SetParent(parent, true);
        }
        return;
    }
    if (animator) animator->Play("drag");
    if (engine::Canvas* canvas = GunLayerManager::canvas())
        hand->transform()->SetParent(canvas->transform(), true);
    GuideBtn* second = GetGuideBtn(ids[1]);
    // With either end of the drag missing, the hand stays registered but gets no path.
    if (!first || !second) return;
    hand->transform()->SetPosition(
        GunCommonUtil::GetCenterPosition(first->GetComponent<engine::RectTransform>()));
    // The end point is read once, so a target that moves later is not followed. One round lasts 2
    // seconds: 0.5 waiting, 1 moving, 0.5 resting.
    const engine::Vec3 to = GunCommonUtil::GetCenterPosition(second->GetComponent<engine::RectTransform>());
    auto seq = engine::DOTweenSequence();
    seq->AppendInterval(0.5f);
    seq->Append(engine::DOMove(hand->transform(), to, 1.0f));
    seq->AppendInterval(0.5f);
    seq->SetLoops(-1);
    _handTweens[firstId] = seq;
}
