// One song row of the song list: name, singer, icon, difficulty, hot badge, stars, diamonds, a
// preview toggle with its download ring, and the play or unlock buttons (diamonds, rewarded ad).
// A recycled view owned by the list's cell; its message subscriptions follow its visibility.
// Main thread only.
#pragma once
#include <vector>

#include "engine/core/Routine.h"
#include "engine/messages/Messages.h"
#include "game/base/IAdRewarded.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class GameObject;
class HorizontalLayoutGroup;
class Image;
class Text;
class Toggle;
}  // namespace engine
class SongData;
class UISongLayer;

class UISongItem : public engine::Component, public IAdRewarded {
public:
    engine::Text* songNameTxt = nullptr;
    engine::Text* songSingerTxt = nullptr;
    engine::Text* diamondBtnTxt = nullptr;
    engine::Text* zsText = nullptr;
    engine::Text* difficlutTxt = nullptr;
    engine::Image* iconImg = nullptr;
    engine::Image* playIcon = nullptr;
    engine::Image* playProcess = nullptr;
    engine::Image* difficlutImg = nullptr;
    engine::GameObject* hotObj = nullptr;
    engine::GameObject* effectObj = nullptr;
    engine::Toggle* tryPlayToggle = nullptr;
    engine::Transform* btnRoot = nullptr;
    engine::Button* playBtn = nullptr;
    engine::Button* diamondBtn = nullptr;
    engine::Button* adBtn = nullptr;
    engine::Button* removeBtn = nullptr;  // the player's own songs only
    engine::GameObject* starRoot = nullptr;
    engine::HorizontalLayoutGroup* group = nullptr;
    std::vector<engine::Image*> starImgLst;
    UISongLayer* parent = nullptr;
    const SongData* songData = nullptr;
    int needDamondCount = 0;

    void InitData(const SongData* data, UISongLayer* parentLayer, bool isShowEffect);
    void RefreshCellView();
    void SetUnlockState();
    void PairUnlockButtons(bool pair);
    void OnAdRewarded(bool rewarded, AdType type) override;

    int songId() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void DrawStars();
    void OnTryPlay(bool on);
    void OnClickPlay();
    void OnClickDiamond();
    void OnClickAd();
    void OnClickRemove();
    // The confirmed removal: the song may be gone already (removed from elsewhere meanwhile).
    static void RemoveOwnSong(int id);
    void Report(const char* type) const;
    // Stores the song unlocked (paying `price` diamonds in the same commit) and enters it.
    void UnlockAndEnter(int64_t price);
    std::string From() const;
    engine::Routine FreezeStarLayout();

    engine::RoutineId layoutRoutine_{};
    bool layoutRunning_ = false;
    engine::Subscription tryPlaySub_, audioLoadedSub_, rewardCloseSub_;
};
