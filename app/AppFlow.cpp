#include "app/AppFlow.h"

#include <cstdio>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollList.h"
#include "game/ads/HouseAdLayer.h"
#include "game/data/GunGameData.h"
#include "game/mainui/GunMainLayer.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/playflow/GameOverLayer.h"
#include "game/settings/GunRateLayer.h"
#include "game/song/UISongItem.h"
#include "game/song/UISongLayer.h"
#include "game/table/SongData.h"

void AppFlow::Fail(std::string why) {
    failure_ = std::move(why);
    state_ = State::Failed;
    engine::Log::Error("run failed: " + failure_);
}

void AppFlow::To(State next, double gameSeconds) {
    static const char* const kNames[] = {"wait for the main screen", "enter the song", "leave for the song",
                                         "back to the main screen",  "done",           "failed"};
    char at[48];
    std::snprintf(at, sizeof at, " (%.1f s of game time)", gameSeconds);
    engine::Log::Info(std::string("run: ") + kNames[static_cast<int>(next)] + at);
    state_ = next;
    since_ = engine::Clock::SteadySeconds();
}

// Finds the song's row in the home list (scrolling it into view) and presses what a player
// would: play when it is open, the diamond unlock when the balance allows, else the ad unlock.
bool AppFlow::PressSongRow() {
    GunMainLayer* main = GunMainLayer::s_instance.get();
    UISongLayer* list = main ? main->songLayer.get() : nullptr;
    if (!list || !list->scroller) return false;
    int index = -1;
    for (size_t i = 0; i < list->_data.size(); ++i) {
        const auto* row = std::get_if<const SongData*>(&list->_data[i]);
        if (row && (*row)->id == *song_) index = static_cast<int>(i);
    }
    if (index < 0) {
        Fail("song " + std::to_string(*song_) + " is not in the song list");
        return false;
    }
    list->scroller->JumpToDataIndex(index);
    engine::GameObject* cell = list->scroller->GetCellViewAtDataIndex(index);
    UISongItem* item = nullptr;
    for (int i = 0; cell && !item && i < cell->transform()->childCount(); ++i)
        item = cell->transform()->GetChild(i)->gameObject()->GetComponent<UISongItem>();
    if (!item || item->songId() != *song_) return false;
    const bool affordable = GunGameData::GetMyDiamond() >= item->needDamondCount;
    for (engine::Button* b : {item->playBtn, item->diamondBtn, item->adBtn}) {
        if (!b->gameObject()->activeInHierarchy() || (b == item->diamondBtn && !affordable)) continue;
        b->Press();
        return true;
    }
    Fail("song " + std::to_string(*song_) + " can be neither played nor unlocked");
    return false;
}

// A player at the result screen: a rating prompt is closed, and once the result has had time
// to show its figures the player goes back to the song list.
void AppFlow::LeaveResult(double now) {
    if (engine::GameObject* rate = engine::GameObject::Find("Canvas_High/GunRateLayer")) {
        if (auto* layer = rate->GetComponent<GunRateLayer>()) layer->OnClickClose();
        return;
    }
    GameOverLayer* result = GameOverLayer::s_instance.get();
    if (!result) {
        resultSeen_ = -1;
        return;
    }
    if (resultSeen_ < 0) resultSeen_ = now;
    if (now - resultSeen_ >= kResultLinger) {
        resultSeen_ = -1;
        result->onClickBack();
    }
}

// Pop-ups a player dismisses on the way: the tutorial's welcome card over the play's start
// button, the daily login rewards offered on the way back from a result, and the question
// before the diamond unlock the run itself asked for.
void AppFlow::ContinueGuide() {
    for (const char* path :
         {"Canvas_High/GuideLayer/root/continueBtn", "Canvas/SafeArea/GuideLayer/root/continueBtn",
          "Canvas_High/UIDailyLoginLayer/root/closeBtn", "Canvas_High/GunConfirmLayer/panel/btn_ok"}) {
        engine::GameObject* go = engine::GameObject::Find(path);
        if (!go || !go->activeInHierarchy()) continue;
        if (auto* btn = go->GetComponent<engine::Button>()) btn->Press();
    }
    // The second play opens with the skin panel over the start button; the player taps the skin
    // button again to put it away.
    GunGameUILayer* hud = GunGameUILayer::s_instance.get();
    GunGameScene* scene = GunGameScene::instance.get();
    if (hud && scene && scene->gameState == GunGameScene::eGameState::WaitStart && hud->_isShowSkin &&
        hud->btn_skin->gameObject()->activeInHierarchy())
        hud->btn_skin->Press();
}

// A player watching house ads (an interstitial, a rewarded video, a native ad, maybe one over
// another): each is closed with its close button once its countdown is over (the reward, when it
// offers one, is earned then).
void AppFlow::CloseHouseAd() {
    engine::GameObject* high = engine::GameObject::Find("Canvas_High");
    if (!high) return;
    for (int i = high->transform()->childCount() - 1; i >= 0; --i) {
        engine::GameObject* go = high->transform()->GetChild(i)->gameObject();
        auto* ad = go->GetComponent<HouseAdLayer>();
        if (!ad || !ad->countdownDone() || go->IsDestroyRequested()) continue;
        engine::Transform* close = go->transform()->Find("btn_Close");
        auto* button = close ? close->gameObject()->GetComponent<engine::Button>() : nullptr;
        if (button && button->IsInteractable()) button->Press();
    }
}

bool AppFlow::AdShowing() {
    engine::GameObject* high = engine::GameObject::Find("Canvas_High");
    for (int i = 0; high && i < high->transform()->childCount(); ++i)
        if (high->transform()->GetChild(i)->gameObject()->GetComponent<HouseAdLayer>()) return true;
    return false;
}

void AppFlow::Poll(double gameSeconds) {
    if (finished()) return;
    CloseHouseAd();
    ContinueGuide();
    LeaveResult(gameSeconds);
    const double wall = engine::Clock::SteadySeconds();
    if (since_ < 0) since_ = wall;
    // Leaving the main screen is immediate once the row is pressed; anything else may download.
    const double limit = state_ == State::WaitLeave ? kLeaveLimit : kStepLimit;
    if (wall - since_ > limit) {
        Fail("no progress for " + std::to_string(static_cast<int>(limit)) + " s");
        return;
    }
    const bool mainUp = static_cast<bool>(GunMainLayer::s_instance);
    switch (state_) {
        case State::WaitMain:
            if (mainUp) To(song_ ? State::EnterSong : State::Done, gameSeconds);
            break;
        case State::EnterSong:
            if (PressSongRow()) {
                To(State::WaitLeave, gameSeconds);
                pressedAt_ = engine::Clock::Now();
            }
            break;
        case State::WaitLeave:
            // An unlock by ad that was refused ("Ads not ready", or dropped by the ad debounce
            // right after the last result's interstitial) leaves the list up: a player taps again.
            if (!mainUp)
                To(State::WaitBack, gameSeconds);
            else if (!AdShowing() && engine::Clock::Now().SecondsSince(pressedAt_) >= kRetryPress && PressSongRow())
                pressedAt_ = engine::Clock::Now();
            break;
        case State::WaitBack:
            played_ = played_ || static_cast<bool>(GameOverLayer::s_instance);
            // Back without a result: the song never played; the loading screen kept the reason.
            if (mainUp && !played_)
                Fail(GameLoadLayer::s_lastFailure.empty() ? "song " + std::to_string(*song_) + " was not played"
                                                          : GameLoadLayer::s_lastFailure);
            else if (mainUp)
                To(State::Done, gameSeconds);
            break;
        case State::Done:
        case State::Failed:
            break;
    }
}
