/*
 * Runs the display over one play: the ready panel and skin choice first, then hits, misses, stars,
 * keys and lost hearts as labels and flying objects. The play is looked up through
 * GunGameScene::instance at each use, and having none is allowed for. Awake binds objects by path,
 * Start fills hearts, keys and score labels, and Update moves whatever is in the air along with
 * the star bar. Control runs both ways: the scene calls in through s_instance with gold and star
 * times, while this code starts, pauses and leaves the play and reports the loss of the last
 * heart.
 */
#include "game/play/GunGameUILayer.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/Ease.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "game/ads/AdsManager.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunAtlasUtil.h"
#include "game/base/GunTimerUtil.h"
#include "game/base/PoolManager.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/play/DragPlayerPanel.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunPlaySession.h"
#include "game/play/GunPlayerScript.h"
#include "game/play/GunStarItem.h"
#include "game/play/IPlayScreen.h"
#include "game/skin/GameUISkinPanel.h"
#include "game/table/SongData.h"
#include "game/ui/GunCommonUtil.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunGameUILayer);

// The scene reaches the HUD through this reference, set in Awake, and tests it for null before
// each use.
engine::Ref<GunGameUILayer> GunGameUILayer::s_instance;

namespace {

GunGameScene* Scene() {
    return GunGameScene::instance.get();
}

// The session of the play this HUD shows; null with no play (a HUD opened alone).
GunPlaySession* Session() {
    GunGameScene* scene = Scene();
    return scene ? &scene->session : nullptr;
}

// Without an image or a loaded atlas nothing changes, so the image keeps the sprite it already
// had.
void UseSprite(engine::Image* img, const char* name) {
    if (!img) return;
    if (auto atlas = GunAtlasUtil::getAtlas_GameUILayer()) img->sprite = atlas->GetSprite(name);
}

}  // namespace

// Each star taken is worth a third of the bar, and the time between two stars fills the third
// between them. With stars at 10, 20 and 40 s, one taken and the clock at 15, the result is 1/3 +
// (5/10)/3 = 0.5. If the second star is missed the count stays at one and the bar runs on: at 25 s
// it gives 1/3 + 1.5/3, about 0.83. Three or more taken stars give a full bar.
float GunGameUILayer::StarProgress(const std::map<int, float>& starTimes, int starsTaken, float clock) {
    if (starTimes.size() < 3) return 0;
    // A number with no entry reads as time 0; find is used because the map is const and must not
    // gain entries from a lookup.
    auto t = [&](int i) {
        auto it = starTimes.find(i);
        return it == starTimes.end() ? 0.f : it->second;
    };
    float p;
    if (starsTaken <= 0) {
        p = t(1) > 0 ? clock / t(1) / 3.f : 1.f;
    } else if (starsTaken < 3) {
        const float span = t(starsTaken + 1) - t(starsTaken);
        // Two stars at the same moment leave no time to fill: the next third is reached at once.
        p = starsTaken / 3.f + (span > 0 ? (clock - t(starsTaken)) / span / 3.f : 1.f / 3.f);
    } else {
        p = 1;
    }
    // The clock can be earlier than a taken star's time or run well past the next one, so the sum
    // may leave the range the bar can show.
    return std::clamp(p, 0.f, 1.f);
}

// The scene calls SetStarProgress right after it shows this layer, so the star template and the
// bar must be bound here and not in Start. The scene sets its songId and songData before showing
// the layer, which is why they can be read already.
void GunGameUILayer::Awake() {
    s_instance = engine::Ref<GunGameUILayer>(this);
    mLayer = GunConsts::Layer::GunGameUILayer;
    topObj = FindChild<engine::GameObject>("topObj");
    txt_Gold = FindChild<engine::Text>("topObj/txt_Gold");
    txt_diamond = FindChild<engine::Text>("topObj/txt_diamond");
    readyPanel = FindChild<engine::GameObject>("readyPanel");
    progress_bg = FindChild<engine::RectTransform>("progress_bg");
    progressTrans = FindChild<engine::RectTransform>("progress_bg/progress");
    fingerTrans = FindChild<engine::Transform>("readyPanel/finger");
    objRoot = FindChild<engine::Transform>("objRoot");
    starObj = FindChild<engine::GameObject>("starObj");
    engine::Transform* scores = FindChild<engine::Transform>("list_addScore");
    // Children without a Text are passed over, so the list can be shorter than the child count.
    for (int i = 0; i < scores->childCount(); ++i) {
        if (auto* t = scores->GetChild(i)->gameObject()->GetComponent<engine::Text>())
            list_addScore.push_back(t);
    }
    keyObj = FindChild<engine::GameObject>("keyObj");
    keyEffect = FindChild<engine::GameObject>("keyEffect");
    keyAni = FindChild<engine::Animator>("keyEffect");
    keyRoot = FindChild<engine::Transform>("topObj/keyRoot");
    hpEffect = FindChild<engine::GameObject>("hpEffect");
    hpAni = FindChild<engine::Animator>("hpEffect");
    hpRoot = FindChild<engine::Transform>("topObj/hpRoot");
    btn_start = FindChild<engine::Button>("readyPanel/btn_start");
    btn_back = FindChild<engine::Button>("readyPanel/btn_back");
    btn_pause = FindChild<engine::Button>("topObj/btn_pause");
    txt_leadIn = FindChild<engine::Text>("leadIn");
    btn_skin = FindChild<engine::Button>("skinBtns/btn_skin");
    btn_gunFireSkin = FindChild<engine::Button>("skinBtns/btn_gunFireSkin");
    btn_charmSkin = FindChild<engine::Button>("skinBtns/btn_charmSkin");
    tr_skinRoot = FindChild<engine::GameObject>("tr_skinRoot");
    CrosshairsAni = FindChild<engine::Animator>("_dragPlayerPanel/targetRoot");
    LineAni = FindChild<engine::Animator>("_dragPlayerPanel/targetRoot/line");
    _dragPlayerPanel = FindChild<DragPlayerPanel>("_dragPlayerPanel");
    tr_guideRoot = FindChild<engine::GameObject>("tr_guideRoot");
    sg_finger = FindChild<engine::Animator>("tr_guideRoot/sg_finger");
    txt_guide = FindChild<engine::Text>("tr_guideRoot/txt_guide");
    if (auto panel = engine::Resources::LoadTemplate("Prefabs/GunUI/GameUISkinPanel")) {
        if (engine::GameObject* obj = engine::Instantiate(panel, tr_skinRoot->transform())) {
            skinPanel = obj->GetComponent<GameUISkinPanel>();
            if (skinPanel) skinPanel->host = this;
        }
    }

    // No app-open advertisement interrupts a play.
    AdsManager::canShowOpenAdOnStart = false;
    auto* scene = Scene();
    const int songId = scene ? scene->songId : 0;
    AnalyticDataHelper::Track(EventName::enter_ingame, {{"songname", songId}});
    // The camera's untouched rectangle has to be kept before SkinBtnClick can run below, since
    // both the shifted and the restored view are worked out from it.
    if (scene && scene->mPlayerCamera) _initRect = scene->mPlayerCamera->rect;

    // A guided play hides the skin buttons and sets the entry count to 1. The next ordinary entry
    // therefore counts 2 and opens with the gun skins showing. Ordinary entries also mark both
    // guides as shown, which makes ShowGuide return at once.
    if (GunGameData::IsGuide() == 1) {
        GunLayerManager::ShowLayer(GunConsts::Layer::GuideLayer);
        AnalyticDataHelper::Track(EventName::nu_enter_ingame);
        SetShow();
        btn_skin->gameObject()->SetActive(false);
        btn_gunFireSkin->gameObject()->SetActive(false);
        btn_charmSkin->gameObject()->SetActive(false);
        GunGameData::GameSceneEnterCnt(1);
    } else {
        if (auto* ads = AdsManager::Instance()) ads->ShowBanner();
        GunGameData::GameSceneEnterCnt(GunGameData::GameSceneEnterCnt() + 1);
        isShowNormalGuide = isShowPressGuide = true;
        // SkinBtnClick ends up in SetShow too, so either way exactly one of the ready panel and
        // the skin root is active afterwards.
        if (GunGameData::GameSceneEnterCnt() == 2)
            SkinBtnClick(eSkinType::eGun);
        else
            SetShow();
    }
    BindButtons();
    list_addScoreTween.reserve(list_addScore.size());
    hpItems.reserve(static_cast<size_t>(hpRoot->childCount()));
    keyItems.reserve(static_cast<size_t>(keyRoot->childCount()));
}

void GunGameUILayer::BindButtons() {
    btn_start->onClick.AddListener([this] { OnClickStart(); });
    btn_back->onClick.AddListener([this] { OnClickBack(); });
    btn_pause->onClick.AddListener([this] { OnClickPause(); });
    btn_skin->onClick.AddListener([this] { SkinBtnClick(eSkinType::eGun); });
    btn_gunFireSkin->onClick.AddListener([this] { SkinBtnClick(eSkinType::eGunFire); });
    btn_charmSkin->onClick.AddListener([this] { SkinBtnClick(eSkinType::eCharm); });
}

void GunGameUILayer::Start() {
    if (GunPlaySession* session = Session()) session->PerfectCnt = session->GoodCnt = 0;
    auto* scene = Scene();
    const SongData* song = scene ? scene->songData : nullptr;
    if (auto* name = TryFindChild<engine::Text>("readyPanel/songNameBg/songName"))
        name->text = song ? song->name : "";

    // A play without song data gets every heart the template has. Hearts beyond the song's number
    // are hidden and kept out of hpItems, so an index there is also the child index. With three
    // hearts in the template, a song asking for five gets three and one asking for two gets two.
    const int hp = song ? song->hp : hpRoot->childCount();
    hpItems.clear();
    for (int i = 0; i < hpRoot->childCount(); ++i) {
        engine::GameObject* heart = hpRoot->GetChild(i)->gameObject();
        const bool used = i < hp;
        heart->SetActive(used);
        if (!used) continue;
        auto* img = heart->GetComponent<engine::Image>();
        UseSprite(img, "yxn_icn_ax1");
        heart->ReserveChildren(1);  // the heart's break effect moves onto the heart it takes
        hpItems.push_back(img);
    }
    // The template's hearts cap what the table may ask for.
    curHp = static_cast<int>(hpItems.size());

    keyCnt = GunGameData::KeyCnt();
    keyItems.clear();
    for (int i = 0; i < keyRoot->childCount(); ++i) {
        auto* img = keyRoot->GetChild(i)->gameObject()->GetComponent<engine::Image>();
        if (!img) continue;
        // The slot number is the count of images gathered so far, not the child index, so a child
        // without an image uses up no key. With one key held, slot 0 gets the first sprite and the
        // later slots the second.
        UseSprite(img, static_cast<int>(keyItems.size()) < keyCnt ? "yxn_icn_ys2" : "yxn_icn_ys1");
        img->gameObject()->ReserveChildren(1);  // the key's flash moves onto the slot it fills
        keyItems.push_back(img);
    }
    RefreshDiamondShow();

    // Flights are stored in the same order as the labels, because RefreshGold uses one index for
    // both lists. An inactive label is what marks it as free there.
    for (engine::Text* label : list_addScore) {
        GunScoreFlight flight;
        flight.label = label;
        list_addScoreTween.push_back(flight);
        label->gameObject()->SetActive(false);
    }

    auto finger = engine::DOTweenSequence();
    finger->Append(engine::DOLocalMoveX(fingerTrans, 0, 1)->SetEase(engine::Ease::Linear));
    finger->Append(engine::DOLocalMoveX(fingerTrans, -157, 1)->SetEase(engine::Ease::Linear));
    // A loop count of -1 repeats without end, so the sequence has to be stopped by hand: StartGame
    // pauses it and OnDestroy kills it before its target goes away.
    finger->SetLoops(-1);
    _fingerTween = finger;
}

// The flight starts from wherever the label stands now, so the caller must put the label at its
// starting height first.
void GunScoreFlight::Restart() {
    fromY = label->transform()->localPosition().y;
    elapsed = 0;
    running = true;
}

void GunScoreFlight::Advance(float dt) {
    if (!running) return;
    elapsed += dt;
    // Capped at 1 so that a long frame lands the label exactly at kToY with alpha 0 instead of
    // overshooting. Halfway through, the label is half the distance up and half transparent.
    const float k = std::min(elapsed / kDuration, 1.f);
    engine::Vec3 p = label->transform()->localPosition();
    p.y = fromY + (kToY - fromY) * k;
    label->transform()->SetLocalPosition(p);
    label->color.a = 1 - k;
    if (k >= 1) {
        running = false;
        // Switching the label off also frees it for the next gain, since RefreshGold looks for an
        // inactive one.
        label->gameObject()->SetActive(false);
    }
}

void GunGameUILayer::OnDestroy() {
    if (_fingerTween) _fingerTween->Kill();
    // The reference is cleared only while it still names this HUD; one that has since taken its
    // place keeps it.
    if (s_instance.get() == this) s_instance.reset();
}

void GunGameUILayer::Update() {
    // Labels fly on game time in every state, as tweens would: a pause holds them in the air.
    const float dt = engine::Time::deltaTime();
    for (auto& flight : list_addScoreTween) flight.Advance(dt);
    for (auto& flight : _starFlights) flight.Advance(dt);
    AdvanceKeyFlight(dt);
    auto* scene = Scene();
    // The bar follows the song clock, so it stands still outside Gaming, while the flights above
    // go on.
    if (!scene || scene->gameState != GunGameScene::eGameState::Gaming) return;
    // With fewer than three stars StarProgress would return 0 and shrink the bar to its minimum;
    // returning here leaves its size alone.
    if (_processStarTimeDic.size() < 3) return;
    const float p = StarProgress(_processStarTimeDic, scene->session.GetGameStarCnt, scene->musicPlayTime);
    scene->session.GameProcess = p;
    // The constant 20 is the size left at zero progress. At p = 0.5 each side is half of
    // progressSize plus 20.
    progressTrans->SetSizeDelta({progressSize.x * p + 20, progressSize.y * p + 20});
}

// Minimised, the game cannot be seen, so it always holds; it comes back on the pause screen.
void GunGameUILayer::OnApplicationPause(bool paused) {
    if (paused) PauseForAway();
}

// Another window took the keyboard: the play holds unless the player switched that off.
void GunGameUILayer::OnApplicationFocus(bool focused) {
    if (!focused && GunGameData::PauseOnFocusLoss()) PauseForAway();
}

// The same rule as the two callbacks above, asked as a question about the present moment: being
// minimised counts every time, losing focus only with the player's setting on.
bool GunGameUILayer::PlayHeldAway() {
    const engine::Engine& engine = engine::Engine::Instance();
    return engine.applicationPaused() || (!engine.applicationFocused() && GunGameData::PauseOnFocusLoss());
}

// Being called twice in a row, for lost focus and then for minimising, is harmless. The first call
// leaves the play in Pause with no lead-in running, and the second finds nothing to hold. Plays
// waiting to start or standing in the guide are left as they are.
void GunGameUILayer::PauseForAway() {
    auto* scene = Scene();
    if (!scene) return;
    if (scene->gameState == GunGameScene::eGameState::Gaming) {
        // Even in the moments after a relive when the player's own pause is refused.
        Pause();
        return;
    }
    if (scene->gameState == GunGameScene::eGameState::Die ||
        scene->gameState == GunGameScene::eGameState::End) {
        // Dying, the music would play on for up to two seconds before the relive offer pauses
        // it; the offer's ticks and the death's effects would sound behind the other window too.
        if (auto* audio = GunAudioScript::getAudioScript()) {
            audio->pauseMusic();
            audio->stopSound();
        }
        return;
    }
    // Counting in after a resume or a relive: the count would run out behind the other window
    // and the music with it, so it stops and the pause screen takes its place.
    if (!scene->InLeadIn()) return;
    scene->CancelLeadIn();
    engine::Canvas* high = GunLayerManager::highCanvas();
    engine::Transform* open = high ? high->transform()->Find("GunGamePauseLayer") : nullptr;
    // A pause screen already asked to be destroyed can still be found under the canvas, but it is
    // on its way out and would leave the held play with no screen, so it does not count as open.
    if (!open || open->gameObject()->IsDestroyRequested()) ShowPauseScreen();
}

// The pause screen is handed the play and its session: it never looks the play up.
void GunGameUILayer::ShowPauseScreen() {
    // The cast gives null both when no layer came back and when the layer is not a play screen;
    // either way there is nothing to hand over.
    if (auto* screen =
            dynamic_cast<IPlayScreen*>(GunLayerManager::ShowLayer(GunConsts::Layer::GunGamePauseLayer))) {
        GunGameScene* scene = Scene();
        screen->OpenFor(engine::Ref<GunGameScene>(scene), scene ? scene->session : GunPlaySession{});
    }
}

// The lead-in calls this every frame with the seconds left rounded up, so 2.3 s shows as 3. Text
// and visibility are touched only when that number changes, and 0 hides the count.
void GunGameUILayer::ShowLeadIn(int second) {
    if (second == _leadInShown) return;
    _leadInShown = second;
    txt_leadIn->gameObject()->SetActive(second > 0);
    if (second > 0) txt_leadIn->SetText(std::to_string(second));
}

// Stars are numbered from 1 in beat-map order, the numbering StarProgress expects. Giving a number
// again replaces its time.
void GunGameUILayer::SetStarProgress(int index, float time) {
    _processStarTimeDic[index] = time;
    // Each star of the map gets its flying star now, while the play is being set up.
    if (_starFlights.size() < _processStarTimeDic.size()) IdleStarFlight();
}

// A flight not in the air; a new star is made when every one is (more stars than the map has).
GunStarFlight& GunGameUILayer::IdleStarFlight() {
    for (GunStarFlight& f : _starFlights)
        if (!f.running) return f;
    GunStarFlight& f = _starFlights.emplace_back();
    // The copy hangs under the bar, beside the star slots, so that GunStarFlight can move it
    // between local positions of one shared parent.
    f.star = engine::Instantiate(*starObj, progress_bg->transform());
    if (f.star) f.star->SetActive(false);
    return f;
}

// The order matters: the world position is set first and then read back as a local one, which
// turns it into the bar's space. The slot is a child of the same bar, so its local position can be
// used directly as the goal.
void GunStarFlight::Start(engine::Transform* toSlot, engine::Vec3 worldFrom) {
    slot = toSlot;
    star->SetActive(true);
    star->transform()->SetPosition(worldFrom);
    from = star->transform()->localPosition();
    to = slot->localPosition();
    elapsed = 0;
    running = true;
}

void GunStarFlight::Advance(float dt) {
    if (!running) return;
    elapsed += dt;
    const float k = std::min(elapsed / kDuration, 1.f);
    // OutQuad moves fast at first and slows towards the slot: at half the time the star has
    // covered 1 - 0.5 * 0.5 = 0.75 of the way.
    star->transform()->SetLocalPosition(from + (to - from) * engine::Evaluate(engine::Ease::OutQuad, k));
    if (k < 1) return;
    running = false;
    // Landing lights up to two children of the slot; the smaller of the two counts keeps a slot
    // with fewer children from being read past its end.
    for (int i = 0; i < std::min(2, slot->childCount()); ++i)
        slot->GetChild(i)->gameObject()->SetActive(true);
    star->SetActive(false);
}

// Called after the scene has booked the gain, so both goldCount and comboCount already include
// this hit. Level 1 counts as good and level 2 as perfect; another level updates the gold figures
// but adds to neither count and shows no judgement.
void GunGameUILayer::RefreshGold(int64_t value, int collisionLevel) {
    if (!list_addScore.empty()) {
        // When every label is in the air the pick stays 0, and the first label is cut short and
        // used again for the newest gain.
        size_t pick = 0;
        for (size_t i = 0; i < list_addScore.size(); ++i) {
            if (!list_addScore[i]->gameObject()->activeSelf()) {
                pick = i;
                break;
            }
        }
        engine::Text* label = list_addScore[pick];
        label->text.assign(1, '+');
        GunCommonUtil::NumberFormat(static_cast<double>(value), 1, label->text);
        label->color.a = 1;
        const engine::Vec3 p = label->transform()->localPosition();
        // Must come before Restart, which takes its starting height from here. Otherwise a reused
        // label would begin from where its last flight left it.
        label->transform()->SetLocalPosition({p.x, -50, 0});
        label->gameObject()->SetActive(true);
        // Start fills the flights after Awake has gathered the labels; the size test covers a gain
        // that arrives in between.
        if (pick < list_addScoreTween.size()) list_addScoreTween[pick].Restart();
    }
    if (auto* scene = Scene()) {
        txt_Gold->text.clear();
        GunCommonUtil::NumberFormat(static_cast<double>(scene->goldCount), 1, txt_Gold->text);
    }
    if (collisionLevel == 1) {
        if (GunPlaySession* session = Session()) session->GoodCnt += 1;
        ShowObj("good_ui");
    } else if (collisionLevel == 2) {
        if (GunPlaySession* session = Session()) session->PerfectCnt += 1;
        ShowObj("perfect_ui");
    }
}

void GunGameUILayer::ColiderBlock() {
    if (CrosshairsAni) CrosshairsAni->Play("Shoot");
    if (LineAni) LineAni->Play("line_blink");
}

void GunGameUILayer::miss() {
    // Only the running combo is dropped; the longest one in maxCombo stays.
    if (auto* scene = Scene()) scene->comboCount = 0;
    ShowObj("miss_ui");
}

// Takes a judgement label from its pool and keeps it as the latest one, so that the following call
// can clear it away.
void GunGameUILayer::ShowObj(const std::string& name) {
    engine::GameObject* label = PoolManager::CreatePref(name, "Prefabs/Effect");
    if (!label) return;
    // Labels stand on one spot: the newest judgement takes the place of the one still showing
    // rather than drawing over it.
    if (_lastJudgement && _lastJudgement.get() != label && _lastJudgement->activeSelf())
        PoolManager::Release(_lastJudgement.get());
    _lastJudgement = engine::Ref<engine::GameObject>(label);
    engine::Canvas* high = GunLayerManager::highCanvas();
    // The parent comes first because false keeps the local coordinates, which would shift a label
    // already placed in the world.
    label->transform()->SetParent(high ? high->transform() : transform(), false);
    label->transform()->SetPosition(objRoot->position());
    if (name == "perfect_ui") {
        if (auto* t = label->transform()->Find("hit_text")) {
            if (auto* text = t->gameObject()->GetComponent<engine::Text>()) {
                auto* scene = Scene();
                text->text = GunLanguagesTable::Instance()->Name("perfect") + " x" +
                             std::to_string(scene ? scene->comboCount : 0);
            }
        }
    }
}

// Hearts go from the last to the first: with three left, index 2 is emptied and curHp becomes 2.
// Losing the final one ends the play with dieTime, from which a relive later works out its rewind
// point. At zero no heart is touched, and the scene ignores a second death while it is dying.
void GunGameUILayer::LoseHp(float dieTime) {
    const int i = curHp - 1;
    if (i >= 0 && i < static_cast<int>(hpItems.size())) {
        // One break effect serves all hearts, so two losses in quick succession show it on the
        // later heart only.
        hpEffect->transform()->SetParent(hpItems[static_cast<size_t>(i)]->transform(), false);
        hpEffect->transform()->SetLocalPosition({0, 0, 0});
        hpEffect->SetActive(true);
        if (hpAni) hpAni->Play("hp", -1, 0);
        UseSprite(hpItems[static_cast<size_t>(i)], "yxn_icn_ax2");
    }
    curHp = std::max(curHp - 1, 0);
    if (curHp == 0)
        if (auto* scene = Scene()) scene->GameDie(false, dieTime);
}

// The count rises first, so the heart to refill is at curHp - 1: going from 0 to 1 repaints index
// 0. At full health the count stays and the last heart is merely painted full again.
void GunGameUILayer::AddHp() {
    curHp = std::min(curHp + 1, static_cast<int>(hpItems.size()));
    if (curHp > 0) UseSprite(hpItems[static_cast<size_t>(curHp - 1)], "yxn_icn_ax1");
}

// A play gives one key at most: mIsGetKey turns away later calls. Passing chimed as true leaves
// out the sound.
void GunGameUILayer::AddKey(bool chimed) {
    auto* scene = Scene();
    if (!scene || scene->mIsGetKey) return;
    if (!chimed)
        if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound("star1", 1);
    scene->mIsGetKey = true;
    keyCnt = std::min(keyCnt + 1, static_cast<int>(keyItems.size()));
    // A HUD without key slots stops here, before index -1 could be used; the play has its key all
    // the same. With all slots already filled, the key flies to the last one.
    if (keyCnt <= 0) return;
    keyObj->SetActive(true);
    keyObj->transform()->SetPosition(_dragPlayerPanel->target->transform()->position());
    // Both ends are world positions read once, so the flight does not follow the target if the aim
    // moves on.
    _keyFlight = {keyCnt - 1, keyObj->transform()->position(),
                  keyItems[static_cast<size_t>(keyCnt - 1)]->transform()->position(), 0, true};
}

// The key flies to its slot for a second (eased like the engine's default tween), the slot turns
// to the taken key and flashes for a second more. Run on game time in the HUD's frame rather than
// by a tween and a routine, so taking the key makes nothing.
void GunGameUILayer::AdvanceKeyFlight(float dt) {
    GunKeyFlight& f = _keyFlight;
    if (!f.running) return;
    const float before = f.elapsed;
    f.elapsed += dt;
    // Testing the time before this frame makes the landing happen once. Going from 0.98 to 1.03 s
    // the key is put on its slot and the flash begins; the next frame starts at 1.03 and only
    // waits for 2 s. Even a frame longer than two seconds lands first and leaves ending the flash
    // to the next.
    if (before < 1) {
        const float k = std::min(f.elapsed, 1.f);
        keyObj->transform()->SetPosition(f.from +
                                         (f.to - f.from) * engine::Evaluate(engine::Ease::OutQuad, k));
        if (f.elapsed < 1) return;
        keyObj->SetActive(false);
        engine::Image* img = keyItems[static_cast<size_t>(f.slot)];
        UseSprite(img, "yxn_icn_ys2");
        keyEffect->transform()->SetParent(img->transform(), false);
        keyEffect->transform()->SetLocalPosition({0, 0, 0});
        keyEffect->SetActive(true);
        if (keyAni) keyAni->Play("key", -1, 0);
        return;
    }
    if (f.elapsed < 2) return;
    keyEffect->SetActive(false);
    f.running = false;
}

// Lights the first child of the slot at once, without a flight; a number that has no slot is
// ignored.
void GunGameUILayer::GetStar(int index) {
    if (auto* slot = progress_bg->transform()->Find("star" + std::to_string(index))) {
        if (slot->childCount() > 0) slot->GetChild(0)->gameObject()->SetActive(true);
    }
}

// The slot is named by the number of stars taken, so the session's count must already include the
// star about to fly: a count of 2 finds "star2". A count with no slot of that name gives null.
engine::Transform* GunGameUILayer::GetCurStar() const {
    const GunPlaySession* session = Session();
    return progress_bg->transform()->Find("star" + std::to_string(session ? session->GetGameStarCnt : 0));
}

// The star sets out from the drag panel's target, whatever position is passed in. Without a slot
// or a star to fly, nothing is shown.
void GunGameUILayer::ShowStarEffect(engine::Vec3 /*worldPos*/) {
    engine::Transform* slot = GetCurStar();
    if (!slot) return;
    GunStarFlight& flight = IdleStarFlight();
    if (!flight.star) return;
    flight.Start(slot, _dragPlayerPanel->target->transform()->position());
}

// Written as taken over promised, such as "2/5"; both sides are 0 when there is no play.
void GunGameUILayer::RefreshDiamondShow() {
    auto* scene = Scene();
    const int promised = scene && scene->songData ? scene->songData->diamond : 0;
    txt_diamond->text = std::to_string(scene ? scene->diamondCount : 0) + "/" + std::to_string(promised);
}

void GunGameUILayer::StartGame() {
    auto* scene = Scene();
    // GameStart comes before any change to the screen: it refuses an empty beat map, and the ready
    // panel then stays up.
    if (!scene || !scene->GameStart()) return;
    if (auto* ads = AdsManager::Instance()) ads->HideBanner();
    if (_fingerTween) _fingerTween->Pause();
    readyPanel->SetActive(false);
    tr_skinRoot->SetActive(false);
    btn_skin->gameObject()->SetActive(false);
    btn_gunFireSkin->gameObject()->SetActive(false);
    btn_charmSkin->gameObject()->SetActive(false);
    topObj->SetActive(true);
    progress_bg->gameObject()->SetActive(true);
    if (GunGameData::ShowGameOverLayerCount() <= 0) AnalyticDataHelper::Track(EventName::nu_ingame_taptoplay);
    AnalyticDataHelper::Track(EventName::click_ingame_taptoplay, {{"songname", scene->songId},
                                                                  {"isReplay", GunPlaySession::IsReplay},
                                                                  {"skinID", GunGameData::SceneId()}});
}

// Only a play still in WaitStart can be started, so pressing again after the start does nothing.
// An open guide layer holds the start back as well.
void GunGameUILayer::OnClickStart() {
    auto* scene = Scene();
    auto guide = GunLayerManager::normalLayers.find(GunConsts::Layer::GuideLayer);
    const bool guideOpen = guide != GunLayerManager::normalLayers.end() && guide->second;
    if (readyPanel->activeSelf() && !guideOpen && scene &&
        scene->gameState == GunGameScene::eGameState::WaitStart)
        StartGame();
}

void GunGameUILayer::OnClickBack() {
    if (auto* ads = AdsManager::Instance()) ads->HideBanner();
    readyPanel->SetActive(true);
    if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound_btn();
    // Kept last because leaving closes the scene, and the scene closes this HUD in turn.
    if (auto* scene = Scene()) scene->GameExit(GunConsts::Layer::GunMainLayer);
}

// The result is true in every case, even when nothing was done. During play this goes through
// OnClickPause and so obeys the control lock. Before the start an open skin panel is closed first,
// and only the next call presses the back button.
bool GunGameUILayer::OnBack() {
    auto* scene = Scene();
    if (!scene) return true;
    if (scene->gameState == GunGameScene::eGameState::Gaming) {
        OnClickPause();
    } else if (scene->gameState == GunGameScene::eGameState::WaitStart) {
        if (_isShowSkin)
            SkinBtnClick(eSkinType::eGun);
        else if (btn_back->IsInteractable())
            btn_back->Press();
    }
    return true;
}

void GunGameUILayer::OnClickPause() {
    // The scene clears this flag at death and at the end of the song, and sets it again half a
    // second of game time after a relive's lead-in.
    if (!mIsCanControl) return;
    Pause();
}

// Holds the play without asking mIsCanControl, which lets PauseForAway use it at any moment of
// Gaming. Time scale, music, gun animation and game state are each stopped separately, since none
// of these steps does the work of the others.
void GunGameUILayer::Pause() {
    engine::Time::SetTimeScale(0);
    if (auto* audio = GunAudioScript::getAudioScript()) {
        audio->playSound_btn();
        audio->pauseMusic();
    }
    // Locks the button so that another press cannot open a second pause screen.
    btn_pause->interactable = false;
    ShowPauseScreen();
    if (auto* gun = GunPlayerScript::instance.get()) gun->StopAni();
    if (auto* scene = Scene()) scene->gameState = GunGameScene::eGameState::Pause;
}

void GunGameUILayer::SetShow() {
    tr_skinRoot->SetActive(_isShowSkin);
    readyPanel->SetActive(!_isShowSkin);
}

// Every press flips the panel, whichever button it came from: while it is open, any of the three
// closes it, and skinType matters only on opening.
void GunGameUILayer::SkinBtnClick(eSkinType skinType) {
    _isShowSkin = !_isShowSkin;
    SetShow();
    auto* scene = Scene();
    engine::Camera* cam = scene ? scene->mPlayerCamera : nullptr;
    if (_isShowSkin) {
        // Worked out from the saved rectangle, so opening repeatedly does not add up. A full view
        // of (0, 0, 1, 1) becomes (0, 0.3, 1, 1).
        if (cam) cam->rect = {_initRect.x, _initRect.height * 0.3f, _initRect.width, _initRect.height};
        if (skinPanel) skinPanel->ShowSkinLst(skinType);
    } else {
        if (cam) cam->rect = _initRect;
        if (skinPanel) skinPanel->OnSkinCancelBtnClick();
    }
}

// An empty id makes the scene put on the skin stored in GunGameData.
void GunGameUILayer::SetPlayerSkin(const std::string& skinId) {
    if (auto* scene = Scene()) scene->SetPlayerSkin(skinId);
}

void GunGameUILayer::SetPlayCharmSkin(const std::string& skinId) {
    if (auto* scene = Scene()) scene->SetPlayCharmSkin(skinId);
}

// Goes straight to the gun, unlike SetPlayCharmSkin, so an empty id is not replaced by the stored
// charm.
void GunGameUILayer::SetCharm(const std::string& skinId) {
    if (auto* gun = GunPlayerScript::instance.get()) gun->SetCharm(skinId);
}

void GunGameUILayer::SetBulletEffect(const std::string& muzzleEffectName) {
    if (auto* gun = GunPlayerScript::instance.get()) gun->SetBulletEffect(muzzleEffectName);
}

void GunGameUILayer::PlayAni(const std::string& aniName) {
    if (auto* gun = GunPlayerScript::instance.get()) gun->PlayAni(aniName);
}

void GunGameUILayer::ShowGuide(const NodeData& /*data*/) {
    if (isShowNormalGuide) return;
    if (auto* audio = GunAudioScript::getAudioScript()) audio->pauseMusic();
    if (auto* gun = GunPlayerScript::instance.get()) gun->StopAni();
    // Leaving Gaming is what stops the song clock and the blocks; the time scale stays as it is,
    // so game-time animation can go on under the guide.
    if (auto* scene = Scene()) scene->gameState = GunGameScene::eGameState::Guide;
    tr_guideRoot->SetActive(true);
    if (sg_finger) sg_finger->Play("animation");
    txt_guide->text = GunLanguagesTable::Instance()->Name("tap_to_play");
}

void GunGameUILayer::PressGuideEnd() {
    isShowPressGuide = true;
}
// Only stops ShowGuide from opening again; the scene's state and the paused music are not changed
// here.
void GunGameUILayer::NormalGuideEnd() {
    isShowNormalGuide = true;
}
