// The play's HUD: ready panel with the finger hint and skin buttons, hearts and the rule that ends
// a play, keys, diamonds, star progress, gold with floating labels reused in order, judgement
// labels with the combo, the pause button and the tutorial hold hooks; the steering panel lives
// inside it. Opened by the session's Init, closed by its Close. Main thread only.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/Math.h"
#include "game/beatmap/NodeData.h"
#include "game/skin/ISkinPanelHost.h"
#include "game/table/SkinData.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Animator;
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine
class DragPlayerPanel;
class GameUISkinPanel;

// One floating gold label's flight: from where it was placed up to −30 while fading out over half
// a second, then hidden. One per label, restarted in place, so a busy song animates its labels
// without making anything per hit or per frame.
struct GunScoreFlight {
    static constexpr float kDuration = 0.5f;
    static constexpr float kToY = -30;
    engine::Text* label = nullptr;
    float fromY = 0;
    float elapsed = 0;
    bool running = false;

    void Restart();
    void Advance(float dt);
};

// One flying star: from the aiming mark to its slot on the star bar in a second (eased like the
// engine's default tween), then the slot lights up and the star hides. One is made with the HUD
// for every star of the beat map and started in place, so taking a star makes nothing.
struct GunStarFlight {
    static constexpr float kDuration = 1;
    engine::GameObject* star = nullptr;
    engine::Transform* slot = nullptr;
    engine::Vec3 from{}, to{};
    float elapsed = 0;
    bool running = false;

    void Start(engine::Transform* toSlot, engine::Vec3 worldFrom);
    void Advance(float dt);
};

class GunGameUILayer : public LayerBase, public ISkinPanelHost {
public:
    static engine::Ref<GunGameUILayer> s_instance;

    // Children of this layer, bound by path in Awake.
    engine::GameObject* topObj = nullptr;
    engine::Text* txt_Gold = nullptr;
    engine::Text* txt_diamond = nullptr;
    engine::GameObject* readyPanel = nullptr;
    engine::RectTransform* progress_bg = nullptr;
    engine::RectTransform* progressTrans = nullptr;
    engine::Transform* fingerTrans = nullptr;
    engine::Transform* objRoot = nullptr;
    engine::GameObject* starObj = nullptr;
    std::vector<engine::Text*> list_addScore;
    engine::GameObject* keyObj = nullptr;
    engine::GameObject* keyEffect = nullptr;
    engine::Animator* keyAni = nullptr;
    engine::Transform* keyRoot = nullptr;
    engine::GameObject* hpEffect = nullptr;
    engine::Animator* hpAni = nullptr;
    engine::Transform* hpRoot = nullptr;
    engine::Button* btn_start = nullptr;
    engine::Button* btn_back = nullptr;
    engine::Button* btn_pause = nullptr;
    engine::Button* btn_skin = nullptr;
    engine::Button* btn_gunFireSkin = nullptr;
    engine::Button* btn_charmSkin = nullptr;
    engine::GameObject* tr_skinRoot = nullptr;
    GameUISkinPanel* skinPanel = nullptr;  // made under tr_skinRoot from "Prefabs/GunUI/GameUISkinPanel"
    engine::Animator* CrosshairsAni = nullptr;
    engine::Animator* LineAni = nullptr;
    DragPlayerPanel* _dragPlayerPanel = nullptr;
    engine::GameObject* tr_guideRoot = nullptr;
    engine::Animator* sg_finger = nullptr;
    engine::Text* txt_guide = nullptr;
    engine::Text* txt_leadIn = nullptr;  // the 3-2-1 before a play goes on

    std::map<int, float> _processStarTimeDic;
    bool mIsCanControl = true;
    engine::Vec2 progressSize{328, 22};
    std::vector<GunScoreFlight> list_addScoreTween;
    std::vector<GunStarFlight> _starFlights;  // stars under progress_bg, made by SetStarProgress
    struct GunKeyFlight {
        int slot = -1;
        engine::Vec3 from{}, to{};
        float elapsed = 0;
        bool running = false;
    } _keyFlight;
    bool _isShowSkin = false;
    engine::Rect _initRect{0, 0, 1, 1};
    std::vector<engine::Image*> hpItems;
    int curHp = 0;
    int keyCnt = 0;
    std::vector<engine::Image*> keyItems;
    bool isShowNormalGuide = false;
    bool isShowPressGuide = false;

    void SetStarProgress(int index, float time);
    void RefreshGold(int64_t value, int collisionLevel);
    void ColiderBlock();
    void miss();
    void LoseHp(float dieTime);
    void AddHp();
    // The key of the play is taken; its chime sounds now unless it was placed on its moment.
    void AddKey(bool chimed = false);
    void GetStar(int index);
    engine::Transform* GetCurStar() const;
    void ShowStarEffect(engine::Vec3 worldPos);
    void RefreshDiamondShow();
    void ShowObj(const std::string& name);
    void StartGame() override;
    void SkinBtnClick(eSkinType skinType) override;
    void SetShow();
    void ShowGuide(const NodeData& data);
    void PressGuideEnd();
    void NormalGuideEnd();
    // Shows `second` of the lead-in countdown in large; 0 hides it.
    void ShowLeadIn(int second);

    // What the skin panel asks of the play: wearing skins on the session's gun.
    void SetPlayerSkin(const std::string& skinId) override;
    void SetPlayCharmSkin(const std::string& skinId) override;
    void SetCharm(const std::string& skinId) override;
    void SetBulletEffect(const std::string& muzzleEffectName) override;
    void PlayAni(const std::string& aniName) override;

    void OnClickStart();
    void OnClickBack();
    void OnClickPause();
    // The player is away (the window lost the keyboard, or was minimised): a running play, or
    // one counting in, holds on the pause screen; a dying one falls silent at once.
    void PauseForAway();
    // Whether a play holds now because the player is away: the window is minimised, or another
    // window has the keyboard and Settings say to pause then. Screens of a play that count down
    // (the relive offer) hold with it.
    static bool PlayHeldAway();
    void ShowPauseScreen();
    // Holds the play on the pause screen (the pause button's work, without its guard).
    void Pause();
    // The back key: before the start it closes the skin panel or leaves as the back button does;
    // during the play it pauses (the pause screen above takes it from then on).
    bool OnBack() override;

    // How far the star bar is (0..1) for a clock and a star count; the rule the bar is drawn from.
    static float StarProgress(const std::map<int, float>& starTimes, int starsTaken, float clock);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    void AdvanceKeyFlight(float dt);
    GunStarFlight& IdleStarFlight();
    void BindButtons();

    engine::TweenPtr _fingerTween;
    int _leadInShown = 0;
    engine::Ref<engine::GameObject> _lastJudgement;  // the judgement label showing, if any
    std::vector<int> _listenerIds;
};
