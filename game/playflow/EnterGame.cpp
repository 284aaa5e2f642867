// GunGlobalFunc::EnterGame lives with the flow it starts, so the platform folder does not reach up
// into the loading and result screens.
#include "engine/core/GameObject.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/base/GunGlobalFunc.h"
#include "game/play/GunGameScene.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/playflow/GameOverLayer.h"
#include "game/ui/GunLayerManager.h"

void GunGlobalFunc::EnterGame(int songId, const std::string& _from) {
    GunAudioScript::getAudioScript()->mIsPlayTryAudio = false;
    GunGameData::LastSongPlayId(songId);
    if (GameLoadLayer::s_instance || GunGameScene::instance) return;
    if (GameOverLayer::s_instance) GameOverLayer::s_instance->Close();
    auto main = GunLayerManager::normalLayers.find(GunConsts::Layer::GunMainLayer);
    if (main != GunLayerManager::normalLayers.end() && main->second) main->second->Close();
    auto* layer = dynamic_cast<GameLoadLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::GameLoadLayer));
    if (layer) layer->Init(songId, _from);
}
