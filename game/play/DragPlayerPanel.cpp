#include "game/play/DragPlayerPanel.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/data/GunUnlockState.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunPlayerScript.h"
#include "game/table/GunFireTable.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(DragPlayerPanel);

void DragPlayerPanel::Awake() {
    targetRoot = FindChild<engine::RectTransform>("targetRoot");
    target = FindChild<engine::Image>("target");
    _baseSize = target->rectTransform()->sizeDelta();
    _sensitivity = GunGameData::DragSensitivity();
    InitTargetSize();
}

void DragPlayerPanel::Start() {
    // The session may have been created after this layer woke (tests, the skin preview): place
    // the road once more now that both exist.
    if (!_sized) InitTargetSize();
}

float DragPlayerPanel::RoadWidth() const {
    auto* scene = GunGameScene::instance.get();
    return scene ? scene->roadWidth : 3.f;
}

float DragPlayerPanel::markX() const {
    return target->rectTransform()->anchoredPosition().x;
}

void DragPlayerPanel::InitTargetSize() {
    engine::RectTransform* mark = target->rectTransform();
    auto* scene = GunGameScene::instance.get();
    // Only a play widens the mark: the gun tables are read for the play's own gun.
    if (const GunData* best = scene ? GunCompositionUtil::GetCurMaxGunData() : nullptr) {
        const GunFireData* fire = GunUnlockState::GetCurMaxGunFireData();
        const float k = best->sizeBuff * (fire ? fire->sizeBuff : 1.f);
        mark->SetSizeDelta({_baseSize.x * k, _baseSize.y * k});
        targetRoot->SetLocalScale({k, k, k});
    }
    const float w = GunLayerManager::width();
    const float markWidth = mark->sizeDelta().x;
    _sizeX = (w - markWidth) * 0.5f;
    sizeOffset = markWidth / w * RoadWidth();
    auto* gun = GunPlayerScript::instance.get();
    if (gun) gun->SetSizeOffset(sizeOffset);
    const float blockY = GetBlockPosY();
    if (scene) scene->SetBlockRootPos(blockY);
    if (gun) gun->SetPosY(blockY);
    _sized = scene && gun;
}

float DragPlayerPanel::GetRoadPosX() const {
    const float w = GunLayerManager::width();
    const float road = RoadWidth();
    return road * 2.f * (markX() + w * 0.5f) / w - road;
}

float DragPlayerPanel::GetRoadPosY() const {
    const float h = GunLayerManager::height();
    const float road = RoadWidth();
    return road * 2.f * (target->rectTransform()->anchoredPosition().y + h * 0.5f) / h - road;
}

float DragPlayerPanel::GetBlockPosY() const {
    return target->rectTransform()->anchoredPosition().y * RoadWidth() * 2.f / GunLayerManager::width();
}

void DragPlayerPanel::Update() {
    auto* scene = GunGameScene::instance.get();
    Steering(scene && scene->gameState == GunGameScene::eGameState::Gaming);
    if (auto* gun = GunPlayerScript::instance.get()) gun->SetPosX(GetRoadPosX());
}

// In the input stage, after the pointer's drags and before any Update, as a drag is: the blocks
// judged this frame see the aim the keys made.
void DragPlayerPanel::SteerByKeys() {
    if (!_steering) return;
    // Keys and sticks move the mark at a steady pace, on the play's own time.
    const float h = engine::input::Input::current().Horizontal();
    if (h != 0) MoveMark(markX() + h * kSteerSpeed * _sensitivity * engine::Time::deltaTime());
}

void DragPlayerPanel::OnEnable() {
    _keysHook = engine::Engine::Instance().AddHook(engine::FrameStage::Input, "DragPlayerPanel keys",
                                                   [this] { SteerByKeys(); });
}

void DragPlayerPanel::OnDisable() {
    if (_keysHook >= 0) engine::Engine::Instance().RemoveHook(_keysHook);
    _keysHook = -1;
    Steering(false);
}

void DragPlayerPanel::Steering(bool on) {
    if (on == _steering) return;
    _steering = on;
    if (on) _sensitivity = GunGameData::DragSensitivity();
    engine::Focus::current().enabled = !on;
    engine::input::Input::current().SetCursorHiddenWhenIdle(on);
}

float DragPlayerPanel::DragGain(float sensitivity) {
    // The road is GunLayerManager::width() units across whatever the window's pixel size (the
    // column of engine/ui/WindowLayout.h), so a fixed gain per pixel would move the mark at 0.75x
    // the finger in a 540-pixel window and at 2x on a large screen: a drag across a share of the
    // road moves the mark by the same share of its travel on any window.
    auto* canvas = GunLayerManager::canvas();
    const float k = canvas ? canvas->scaleFactor() : 0.f;
    const float unitsPerPixel =
        k > 0 ? 1.f / k : GunLayerManager::width() / static_cast<float>(engine::Screen::width());
    return kDragFactor * unitsPerPixel * sensitivity;
}

void DragPlayerPanel::OnBeginDrag(engine::PointerEventData& data) {
    _initPosX = data.position.x;
    _initTargetX = markX();
    // One gain for the whole drag, even if the window is resized under it; the setting is read
    // here (a store read) and not on every move.
    _sensitivity = GunGameData::DragSensitivity();
    _gain = gain();
}

void DragPlayerPanel::OnDrag(engine::PointerEventData& data) {
    MoveMark(_initTargetX + (data.position.x - _initPosX) * _gain, data.moveAge);
}

void DragPlayerPanel::MoveMark(float toX, float age) {
    const float x = std::clamp(toX, -_sizeX, _sizeX);
    const float y = target->rectTransform()->anchoredPosition().y;
    _targetPos = {x, y, 0};
    target->rectTransform()->SetAnchoredPosition({x, y});
    targetRoot->SetAnchoredPosition({x, y});
    if (auto* gun = GunPlayerScript::instance.get()) {
        gun->SetWeaponY(x, _sizeX);
        // Input is handled before any Update: the blocks judged this frame see the new aim.
        gun->SetPosX(GetRoadPosX(), age);
    }
}

void DragPlayerPanel::OnEndDrag(engine::PointerEventData& /*data*/) {}
