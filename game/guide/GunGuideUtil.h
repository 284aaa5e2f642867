// The tutorial-hint service: which step of each sequence is next, whether its conditions hold,
// the live targets on screen and the pointing hands shown over them. Progress is kept in memory
// and stored only at steps that are real ends. A process-wide single instance created on first
// use; main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Object.h"
#include "game/base/Singleton.h"
#include "game/guide/GuideArrayData.h"
#include "game/guide/eGuideConditionType.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
class GuideBtn;
class GuideData;

class GunGuideUtil : public Singleton<GunGuideUtil> {
public:
    static inline const std::string HandTemplate = "Prefabs/Games/click";

    void InitGuideArrayDatas();
    bool IsGuide(int arrayIndex, int index);
    bool IsConditionEnough(const std::string& guideCondition) const;
    static bool IsEnough(int cnt, int singalType, int value);

    void AddGuideBtn(GuideBtn* guideBtn, int64_t sid);
    void RemoveGuideBtn(int64_t sid);
    void FinishGuide(const GuideData& data, int64_t sid);
    void RefreshAllGuide();
    void TriggerAni(const std::string& triggerSid, engine::Transform* parent);

    // For screens and tests: the live target and hand of an id (null when none).
    GuideBtn* GetGuideBtn(int64_t sid) const;
    engine::GameObject* GetGuideObj(int64_t sid) const;
    const std::map<int, GuideArrayData>& curGuideArrayDatas() const { return _curGuideArrayDatas; }

private:
    friend class Singleton<GunGuideUtil>;
    GunGuideUtil() = default;
    void DestroyHand(int64_t sid);
    bool IsClauseEnough(const std::string& clause) const;

    std::map<int, GuideArrayData> _curGuideArrayDatas;
    std::map<int64_t, engine::Ref<GuideBtn>> _guideBtns;
    std::map<int64_t, engine::Ref<engine::GameObject>> _guideObjs;
    std::map<int64_t, engine::TweenPtr> _handTweens;
};
