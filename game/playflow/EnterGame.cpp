// The way into a song lives with the flow it starts, so the folders below (the song list, the
// tutorial, game/base itself) start a play through GunGlobalFunc::EnterGame without reaching up
// into the loading and result screens.
#include "engine/core/GameObject.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/play/GunGameScene.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/playflow/GameOverLayer.h"
#include "game/ui/GunLayerManager.h"

namespace {

void EnterGameFlow(int songId, const std::string& _from) {
    GunAudioScript::getAudioScript()->mIsPlayTryAudio = false;
    GunGameData::LastSongPlayId(songId);
    if (GameLoadLayer::s_instance || GunGameScene::instance) {
        // Refused: a replay or a practice asked for with it does not wait for a later play.
        GunGameScene::pendingWatch = nullptr;
        GunGameScene::pendingPractice.reset();
        return;
    }
    if (GameOverLayer::s_instance) GameOverLayer::s_instance->Close();
    auto main = GunLayerManager::normalLayers.find(GunConsts::Layer::GunMainLayer);
    if (main != GunLayerManager::normalLayers.end() && main->second) main->second->Close();
    auto* layer = dynamic_cast<GameLoadLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::GameLoadLayer));
    if (layer) layer->Init(songId, _from);
}

// Installed when this library loads: every executable that links the play flow can enter a song.
const bool kEnterGameInstalled = (GunGlobalFunc::enterGameFlow = &EnterGameFlow, true);

}  // namespace
