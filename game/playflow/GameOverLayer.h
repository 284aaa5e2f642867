// The result screen: credits the play's gold, diamonds, key and star record before its first
// frame, animates the stars and a shower of gold, then offers replay, the next song (unlocked by
// a rewarded ad when locked) and the way back, with the song list embedded below. It also asks
// once per player for a rating, and "Watch" plays the run just shown back. After a watched replay
// or practice it shows the figures and credits, counts and offers nothing. Opened when a play ends;
// closes itself. Main thread only.
#pragma once
#include <array>
#include <cstdint>

#include "engine/messages/Messages.h"
#include "game/base/IAdRewarded.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Animator;
class Button;
class CanvasGroup;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine
class GunTopPanel;
class SongData;

class GameOverLayer : public LayerBase, public IAdRewarded {
public:
    static engine::Ref<GameOverLayer> s_instance;

    void onClickBack();
    void onClickReplay();
    void onClickWatch();
    void onClickNext();
    void onClickSet();
    void OnAdRewarded(bool rewarded, AdType type) override;

    // The song after `songId` in table order, the first after the last, the second when
    // `songId` is not in the table; null for an empty table.
    static const SongData* NextSongOf(int songId);

    const SongData* songData = nullptr;
    const SongData* nextSongData = nullptr;
    bool _isShowEffect = false;
    bool _isShowIntAds = true;
    float starEffectTime = 0;
    float diamondEffectTime = 0;
    float goldEffectTime = 0;
    bool isCanClickNext = true;
    // The end step's offers (key chests, rating prompt) were made; a reward pop-up closing later
    // runs the end step again for its buttons, never for a second offer.
    bool _isEndOffered = false;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void DecideRatePrompt(int stars);
    void starEffect();
    void SetNextSong();
    void RefreshUI();
    engine::Routine StarAnimation();
    engine::Routine Cheer();
    engine::Routine GoldIcon(int i);
    engine::Routine ShowEndAfter(float delay);
    engine::Routine ShowEnd();
    void diamondEffect();
    void RateLayerClose();

    int songId_ = 0;
    int stars_ = 0;
    int64_t goldCount_ = 0;
    int32_t diamondCount_ = 0;

    engine::Text* text_perfect = nullptr;
    engine::Text* text_good = nullptr;
    engine::Text* text_songName = nullptr;
    engine::Text* text_gold = nullptr;
    engine::Transform* songListContent = nullptr;
    engine::Transform* goldTr = nullptr;
    engine::GameObject* goldObj = nullptr;
    engine::GameObject* huanhu = nullptr;
    engine::GameObject* nextAd = nullptr;
    engine::Button* backBtn = nullptr;
    engine::Button* replayBtn = nullptr;
    engine::Button* nextBtn = nullptr;
    engine::Button* setBtn = nullptr;
    engine::Button* watchBtn = nullptr;
    bool watched_ = false;                 // the play shown was a watched replay
    GunTopPanel* top = nullptr;            // the currency bar
    engine::Transform* topGold = nullptr;  // where the gold shower lands: the currency bar's gold
    engine::Image* songIcon = nullptr;
    std::array<engine::GameObject*, 3> starLst{};
    std::array<engine::Animator*, 3> starAniLst{};
    engine::GameObject* bottonRoot = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;

    engine::Subscription _rewardClose;
    engine::Subscription _rateClose;
};
