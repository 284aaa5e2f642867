// The chapter card at the top of the song list: total stars, the next star milestone with its
// reward, the key counter for the key chests, and the login rewards shortcut. A list row view
// owned by its cell; it listens to "RewardLayerClose" and "KeyCollectLayerClose" while it exists.
// Main thread only.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/messages/Messages.h"

namespace engine {
class Animator;
class Button;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine
class ChapterData;

class GunSongChapter : public engine::Component {
public:
    engine::Text* progressStarTxt = nullptr;
    engine::Text* starTxt = nullptr;
    engine::Text* progressKeyTxt = nullptr;
    engine::Text* keyTxt = nullptr;
    engine::GameObject* starRed = nullptr;
    engine::GameObject* keyRed = nullptr;
    engine::RectTransform* starSlider = nullptr;
    engine::RectTransform* keySlider = nullptr;
    engine::Animator* starRewardAni = nullptr;
    engine::Animator* keyRewardAni = nullptr;
    engine::Button* btn_starReward = nullptr;
    engine::Button* btn_keyReward = nullptr;
    engine::Button* btn_dailyLogin = nullptr;  // optional
    std::vector<const ChapterData*> list;
    int _curStar = 0;
    bool _isCanStarClick = false;
    bool _isCanKeyClick = false;
    const ChapterData* _curChapterData = nullptr;
    float _starProgress = 0;

    static constexpr float kBarWidth = 192;
    static constexpr float kBarHeight = 12;
    static constexpr int kChapter = 1;

    void InitChapter();
    void Show();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void RefreshMilestone();
    void OnClickStarReward();
    void OnClickKeyReward();
    void OnClickDailyLogin();

    engine::Subscription rewardClose_, keyClose_;
};
