// A play on the real first scene, shipped tables, scene template and HUD: beat maps built in the
// test (or rendered by the synthesiser), the session created the way the loading screen does,
// and helpers to place the aiming mark and read what the play did.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/PoolManager.h"
#include "game/data/GunGameData.h"
#include "game/play/DragPlayerPanel.h"
#include "game/play/GunBlockScript.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/play/GunNodeTable.h"
#include "game/play/GunPlayerScript.h"
#include "game/playflow/GunAutoplaySource.h"
#include "game/ui/GunLayerManager.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

namespace play_test {

// A real MP3 decoded the way the game decodes songs.
inline std::shared_ptr<engine::AudioClip> LoadClip(const std::filesystem::path& mp3) {
    const std::string bytes = testing_support::ReadFile(mp3);
    std::string error;
    auto clip = engine::AudioClip::DecodeMp3(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), mp3.string(),
        &error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

inline NodeData Entry(int index, eBlockType type, float time, float x = 0.5f) {
    NodeData e;
    e.index = index;
    e.type = type;
    e.time = time;
    e.posX = x;
    return e;
}

inline NodeData Hold(int index, float start, float end, float x = 0.5f) {
    NodeData e = Entry(index, eBlockType::Long, (start + end) * 0.5f, x);
    e.startTime = start;
    e.endTime = end;
    return e;
}

class PlayTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(testing_support::LoadMainScene());
        ASSERT_GT(testing_support::LoadShippedTables(), 0);
        GunGameData::IsGuide(0);  // the tutorial hold and its layer are tested on their own
        GunAudioScript::getAudioScript();
    }

    // Creates the play scene as the loading screen does and initialises it. `entries` must
    // outlive the play (the session consumes the list itself).
    GunGameScene* Begin(int songId, std::vector<NodeData>& entries, float speed = 3) {
        GunGameData::LastSongPlayId(songId);
        GunNodeTable::Instance()->speed = speed;
        auto tmpl = engine::Resources::LoadTemplate("Prefabs/Scene/Scene1");
        EXPECT_TRUE(tmpl);
        engine::GameObject* go = engine::Instantiate(tmpl);
        EXPECT_NE(go, nullptr);
        scene_ = go ? go->GetComponent<GunGameScene>() : nullptr;
        if (scene_) scene_->Init(songId, entries, "");
        testing_support::StepFrames(1);
        return scene_;
    }
    // Through the real start button.
    void TapStart() {
        ASSERT_TRUE(testing_support::Tap("Canvas/SafeArea/GunGameUILayer/readyPanel/btn_start"));
        ASSERT_EQ(scene_->gameState, GunGameScene::eGameState::Gaming);
    }

    GunGameUILayer* Hud() const { return GunGameUILayer::s_instance.get(); }
    GunPlayerScript* Gun() const { return GunPlayerScript::instance.get(); }
    DragPlayerPanel* Panel() const { return Hud()->_dragPlayerPanel; }

    // Puts the aiming mark over lateral road position `roadX` (the panel maps it to the gun).
    void PlaceMark(float roadX) {
        engine::RectTransform* mark = Panel()->target->rectTransform();
        const float x = GunAutoplaySource::MarkXForRoad(roadX, scene_->roadWidth, GunLayerManager::width());
        mark->SetAnchoredPosition({x, mark->anchoredPosition().y});
        Gun()->SetPosX(Panel()->GetRoadPosX());
    }
    // The mark far from every block's lane at `awayFrom` (entries sit at that road position).
    void PlaceMarkAway(float awayFrom = 0) {
        PlaceMark(awayFrom > 0 ? -scene_->roadWidth : scene_->roadWidth);
    }

    // Steps until the play clock reaches `t` (at least one frame).
    void StepToClock(float t, float maxSeconds = 400) {
        // A play that ends on the way is gone: stop there rather than read a dead session.
        testing_support::StepUntil([&] { return !GunGameScene::instance || scene_->musicPlayTime >= t; },
                                   maxSeconds);
        ASSERT_TRUE(GunGameScene::instance) << "the play ended before the clock reached " << t;
    }
    bool OnRoad(int index) const {
        for (auto* b : scene_->CurShowBlocks())
            if (b->GetNodeData().index == index) return true;
        return false;
    }
    GunBlockScript* Block(int index) const {
        for (auto* b : scene_->CurShowBlocks())
            if (b->GetNodeData().index == index) return b;
        return nullptr;
    }
    static bool LayerOpen(GunConsts::Layer layer) {
        return engine::GameObject::Find("Canvas/SafeArea/" + std::string(GunConsts::LayerName(layer))) ||
               engine::GameObject::Find("Canvas_High/" + std::string(GunConsts::LayerName(layer)));
    }

    GunGameScene* scene_ = nullptr;
};

}  // namespace play_test
