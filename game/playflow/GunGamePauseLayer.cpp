#include "game/playflow/GunGamePauseLayer.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/base/GunGlobalFunc.h"
#include "game/base/GunTimerUtil.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/play/GunPlaySession.h"

ENGINE_COMPONENT(GunGamePauseLayer);

void GunGamePauseLayer::Awake() {
    LayerBase::Awake();
    txt_process = FindChild<engine::Text>("panel/txt_process");
    btn_back = FindChild<engine::Button>("panel/btn_back");
    btn_exit = FindChild<engine::Button>("panel/btn_exit");
    btn_back->onClick.AddListener([this] { onClickBack(); });
    btn_exit->onClick.AddListener([this] { onClickExit(); });
    GunGlobalFunc::ShowBanner();
}

void GunGamePauseLayer::OpenFor(engine::Ref<GunGameScene> play, const GunPlaySession& session) {
    _play = play;
    // How far the player got, so leaving now is an informed choice.
    txt_process->text = engine::text::Format(
        "{0}%", static_cast<int>(std::ceil(static_cast<double>(session.GameProcess) * 100)));
}

void GunGamePauseLayer::onClickBack() {
    // Game time: the pause button comes back one second into the resumed play (the lead-in holds
    // game time still), so a double tap cannot pause again at once.
    GunTimerUtil::Instance()->After(1, [] {
        if (GunGameUILayer* hud = GunGameUILayer::s_instance.get()) hud->btn_pause->interactable = true;
    });
    Close();
    GunGlobalFunc::HideBanner();
    // A 3-2-1 lead-in, then the time scale, the state, the music and the gun's hand go on.
    if (GunGameScene* scene = _play.get()) scene->LeadIn();
}

void GunGamePauseLayer::onClickExit() {
    if (GunGameScene* scene = _play.get()) scene->gameState = GunGameScene::eGameState::End;
    engine::Time::SetTimeScale(1);
    Close();
    GunGlobalFunc::HideBanner();
    if (GunGameScene* scene = _play.get()) scene->GameExit(GunConsts::Layer::GameOverLayer);
}
