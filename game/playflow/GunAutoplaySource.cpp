/*
 * Shows the running game to the engine's autoplay as a clock, an aim position with its limits, a
 * list of targets and a button to tap. The scene, panel and relive offer are looked up anew on
 * each call, because they come and go between plays, and a missing one gives a neutral answer
 * instead of a failure. Aim, tolerance and target positions share one scale, the layer width
 * centred on 0, so they can be compared directly.
 */
#include "game/playflow/GunAutoplaySource.h"

#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "game/data/GunGameData.h"
#include "game/play/DragPlayerPanel.h"
#include "game/play/GunBlockScript.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/play/GunPlayerScript.h"
#include "game/playflow/GameReliveLayer.h"
#include "game/ui/GunLayerManager.h"

namespace {
GunGameScene* Scene() {
    return GunGameScene::instance.get();
}
DragPlayerPanel* Panel() {
    auto* hud = GunGameUILayer::s_instance.get();
    return hud ? hud->_dragPlayerPanel : nullptr;
}
float RoadWidth() {
    auto* scene = Scene();
    // The fallback is not zero because Tolerance divides by this value.
    return scene ? scene->roadWidth : 3.f;
}
}  // namespace

float GunAutoplaySource::MarkXForRoad(float roadX, float roadWidth, float width) {
    // Maps a road position from -roadWidth..roadWidth to -width/2..width/2. With roadX 1.5,
    // roadWidth 3 and width 1080: 4.5 * 1080 / 6 - 540 = 270. roadWidth must not be 0.
    return (roadX + roadWidth) * width / (2.f * roadWidth) - width * 0.5f;
}

bool GunAutoplaySource::Steering() const {
    auto* scene = Scene();
    return scene && scene->gameState == GunGameScene::eGameState::Gaming && Panel() &&
           GunPlayerScript::instance;
}

double GunAutoplaySource::Clock() const {
    auto* scene = Scene();
    return scene ? scene->musicPlayTime : 0.0;
}

float GunAutoplaySource::Aim() const {
    auto* panel = Panel();
    return panel ? panel->markX() : 0.f;
}

float GunAutoplaySource::PointerGain() const {
    auto* panel = Panel();
    return panel ? panel->gain() : DragPlayerPanel::DragGain(1);
}

float GunAutoplaySource::HoldSpeed() const {
    return DragPlayerPanel::kSteerSpeed * GunGameData::DragSensitivity();
}

float GunAutoplaySource::Tolerance() const {
    auto* gun = GunPlayerScript::instance.get();
    const float worldTolerance = (gun ? gun->mSizeOffset : 0.f) + 0.5f;
    // The same scale as MarkXForRoad without the shift, since this is a distance: 0.6 on a road of
    // half-width 3 and a layer width of 1080 becomes 108.
    return worldTolerance * GunLayerManager::width() / (2.f * RoadWidth());
}

float GunAutoplaySource::AimMin() const {
    auto* panel = Panel();
    // AimMin and AimMax mirror each other around 0; without a panel both are 0 and leave no room
    // to move.
    return panel ? -panel->sizeX() : 0.f;
}

float GunAutoplaySource::AimMax() const {
    auto* panel = Panel();
    return panel ? panel->sizeX() : 0.f;
}

engine::Rect GunAutoplaySource::DragArea() const {
    // The middle band of the screen: all steering surface, clear of the pause button and labels.
    const float w = static_cast<float>(engine::Screen::width()),
                h = static_cast<float>(engine::Screen::height());
    return {0, h * 0.25f, w, h * 0.35f};
}

void GunAutoplaySource::Targets(std::vector<engine::autoplay::AutoplayTarget>& out) const {
    // Cleared before the scene check, so a caller without a scene gets an empty list and not the
    // previous targets.
    out.clear();
    auto* scene = Scene();
    if (!scene) return;
    const float clock = scene->musicPlayTime;
    const float width = GunLayerManager::width();
    for (const GunBlockScript* block : scene->CurShowBlocks()) {
        const NodeData& e = block->GetNodeData();
        const bool held = block->state == eBlockState::eCollider && block->isLong();
        // A long block already being held stays listed even after its hit window has closed,
        // because the aim must follow it to its end. Other blocks are dropped once they leave the
        // initial state or the clock passes their window.
        if (!held && (block->state != eBlockState::eInit || clock > block->HitWindowEnd())) continue;
        engine::autoplay::AutoplayTarget t;
        t.time = block->isLong() ? e.startTime : e.time;
        // A block that is not long gets equal start and end times, so it has no length to hold.
        t.endTime = block->isLong() ? e.endTime : e.time;
        t.x = MarkXForRoad(block->posX(), scene->roadWidth, width);
        t.id = e.index;
        // A hold's start is always perfect; any other block is good between its two window ends.
        t.lateFrom = block->isLong() ? t.time : block->PerfectWindowEnd();
        t.lateUntil = block->isLong() ? t.time : block->HitWindowEnd();
        out.push_back(t);
    }
}

bool GunAutoplaySource::PendingTap(engine::Vec2& screen) const {
    // The relive offer comes before the start button. With acceptRelive off it is passed over, and
    // only the start button is considered.
    if (GameReliveLayer* relive = GameReliveLayer::s_instance.get(); relive && acceptRelive) {
        engine::Button* btn = relive->continueButton();
        // isUpdate is false once the offer has been taken, so the button is not tapped again while
        // an ad is pending. `screen` is left unwritten when the result is false.
        if (!relive->isUpdate || !btn->gameObject()->activeInHierarchy()) return false;
        screen = engine::EventSystem::ScreenPointOf(*btn->gameObject());
        return true;
    }
    auto* scene = Scene();
    auto* hud = GunGameUILayer::s_instance.get();
    if (!scene || !hud || scene->gameState != GunGameScene::eGameState::WaitStart) return false;
    if (!hud->readyPanel->activeInHierarchy() || !hud->btn_start->gameObject()->activeInHierarchy())
        return false;
    screen = engine::EventSystem::ScreenPointOf(*hud->btn_start->gameObject());
    return true;
}
