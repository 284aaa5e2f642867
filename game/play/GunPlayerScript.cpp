/*
 * Moves the player along the road with the music clock, keeps the sideways aim and dresses the gun
 * with its model, charm and muzzle flash. SetWeapon replaces the model and with it the points the
 * charm and flash hang from, so it forgets the old flash and hangs the remembered charm again. A
 * shot goes through ColiderBlock, which plays the fire animation and switches the flash off;
 * LateUpdate switches it back on a frame later. The aim position set by SetPosX feeds both the hit
 * test and GetPos.
 */
#include "game/play/GunPlayerScript.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Colliders.h"
#include "engine/scene/Renderers.h"
#include "engine/text/Culture.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/PoolManager.h"
#include "game/data/GunGameData.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunNodeTable.h"
#include "game/table/GunCharmTable.h"

ENGINE_COMPONENT(GunPlayerScript);

engine::Ref<GunPlayerScript> GunPlayerScript::instance;

namespace {
const std::string kCharmAtlas = "Atlas/charm";
}

void GunPlayerScript::Configure(const engine::Props& props) {
    rYMax = props.Float("rYMax", rYMax);
    rYMin = props.Float("rYMin", rYMin);
    mSizeOffset = props.Float("mSizeOffset", mSizeOffset);
}

void GunPlayerScript::Awake() {
    instance = engine::Ref<GunPlayerScript>(this);
    // Matches the limit in SetPosX, which trims the list at 256 entries before adding another.
    _moves.reserve(256);
    // The rig lays the gun along the road (its forward is the road's way), so a yaw of weaponRT
    // turns it toward the mark on screen.
    weaponRT = FindChild<engine::Transform>("gunRig/weaponRT");
    weaponRoot = FindChild<engine::Transform>("gunRig/weaponRT/weaponRoot");
    handAnimator = FindChild<engine::Animator>("hand");
    _aim = TryFindChild<engine::Collider2D>("Aim");
}

void GunPlayerScript::OnDestroy() {
    // A newer player may already have taken over `instance` in its Awake; that one must stay
    // registered.
    if (instance.get() == this) instance.reset();
}

void GunPlayerScript::Update() {
    auto* scene = GunGameScene::instance.get();
    if (scene && scene->gameState == GunGameScene::eGameState::Gaming) {
        engine::Vec3 p = transform()->localPosition();
        // Computed afresh from the music time rather than added up per frame, so no error builds
        // up: 10 s at speed 3 is y = 30.
        p.y = scene->musicPlayTime * GunNodeTable::Instance()->speed;
        transform()->SetLocalPosition(p);
    }
    // The aim's touch body follows the mark in every state, so pickups judge what the player sees.
    if (_aim) {
        _aim->transform()->SetLocalPosition(GetLocalPos());
        // The same half width on each side as IsInSize uses, so both tests share one aim size.
        _aim->size.x = 2.f * mSizeOffset;
    }
}

void GunPlayerScript::Init() {
    if (handAnimator) handAnimator->SetEnabled(true);
}

void GunPlayerScript::SetWeapon(const std::string& skinId) {
    _skinId = skinId;
    _shotPath = GunAudioScript::GunSoundPath + skinId;
    if (weapon) engine::DestroyImmediate(weapon.get());
    weapon.reset();
    weaponAni.reset();
    _muzzleEffectRoot.reset();
    _charmRoot.reset();
    // The muzzle flash hung under the old model and went with it.
    bulletEffect.reset();
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Gun/" + skinId + "_anim");
    // Without a template the references stay empty: PlayAni then skips the gun, and the charm and
    // flash hang from weaponRoot instead.
    engine::GameObject* model = tmpl ? engine::Instantiate(tmpl, weaponRoot) : nullptr;
    if (!model) {
        engine::Log::Warning("GunPlayerScript: no gun model for skin " + skinId);
    } else {
        weapon = engine::Ref<engine::GameObject>(model);
        weaponAni = engine::Ref<engine::Animator>(model->GetComponentInChildren<engine::Animator>());
        if (model->childCount() > 0) {
            // Both attachment points are looked up by path below the model's first child, so a gun
            // prefab has to keep that layout.
            engine::Transform* first = model->child(0)->transform();
            _muzzleEffectRoot = engine::Ref<engine::Transform>(first->Find("gun/root/muzzle"));
            _charmRoot = engine::Ref<engine::Transform>(first->Find("gun/root/charm_root"));
        }
    }
    // Has to come after weaponAni is found, or the new gun would not play its draw animation.
    PlayAni("draw");
    if (auto* audio = GunAudioScript::getAudioScript()) {
        audio->PlayGunDrawSound(skinId, 1);
        audio->PreparePlaySounds(skinId);
    }
    SetCharm(_charmSkinId);
}

void GunPlayerScript::SetCharm(const std::string& skinId) {
    // Remembered even when no model can be built, because SetWeapon passes it back in and
    // GetCharmCoinBuff reads it. An empty id takes the charm off.
    _charmSkinId = skinId;
    if (_charmObj) engine::DestroyImmediate(_charmObj.get());
    _charmObj.reset();
    if (skinId.empty()) return;
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Charm/" + skinId);
    engine::Transform* root = _charmRoot ? _charmRoot.get() : weaponRoot;
    engine::GameObject* charm = tmpl ? engine::Instantiate(tmpl, root) : nullptr;
    if (!charm) return;
    // Charm models carry a bare renderer; the picture is the charm's own atlas sprite.
    if (auto* sr = charm->GetComponent<engine::SpriteRenderer>(); sr && !sr->sprite)
        sr->SetSprite(kCharmAtlas, skinId);
    _charmObj = engine::Ref<engine::GameObject>(charm);
}

void GunPlayerScript::SetBulletEffect(const std::string& muzzleEffectName) {
    if (bulletEffect) engine::DestroyImmediate(bulletEffect.get());
    bulletEffect.reset();
    // The suffix completes the template name, which is also the pool's key: "3" gives
    // "muzzlefire3".
    _muzzleEffectName = "muzzlefire" + muzzleEffectName;
    PrepareMuzzleEffect();
}

// The flash is taken on the first shot; its pool holds one by then, so that shot builds nothing.
void GunPlayerScript::PrepareMuzzleEffect() {
    if (_muzzleEffectName.empty() || bulletEffect) return;
    PoolManager::FillTo(_muzzleEffectName, 1, 1, "Prefabs/Effect");
    engine::Transform* root = _muzzleEffectRoot ? _muzzleEffectRoot.get() : weaponRoot;
    if (root) root->gameObject()->ReserveChildren(1);
}

void GunPlayerScript::SetPosX(float x, float age) {
    // An unchanged position adds no move, so consecutive entries differ in x.
    if (x == _posX) return;
    _posX = x;
    // Between plays nobody takes them: the last few stand for the rest.
    if (_moves.size() >= 256) _moves.erase(_moves.begin(), _moves.begin() + 128);
    _moves.push_back({x, age});
}

// `sounded` true means the caller has dealt with the shot's sound, so only the animation and flash
// are left to do here.
void GunPlayerScript::ColiderBlock(bool sounded) {
    PlayAni("fire");
    if (!sounded)
        if (auto* audio = GunAudioScript::getAudioScript()) audio->playGunSound(_skinId, 0.7f);
    // One flash is taken and reused for every later shot, until SetWeapon or SetBulletEffect lets
    // go of it.
    if (!bulletEffect) {
        engine::GameObject* fx = PoolManager::CreatePref(_muzzleEffectName, "Prefabs/Effect");
        if (!fx) return;
        engine::Transform* root = _muzzleEffectRoot ? _muzzleEffectRoot.get() : weaponRoot;
        fx->transform()->SetParent(root, false);
        fx->transform()->SetLocalPosition({0, 0, 0});
        bulletEffect = engine::Ref<engine::GameObject>(fx);
    }
    // Off now and on again next frame, so the flash replays from its start on every shot.
    bulletEffect->SetActive(false);
    // A shot in frame 100 keeps the flash off through that frame's LateUpdate, and frame 101 turns
    // it on. Another shot in 101 moves the mark and delays it again.
    _muzzleFrame = engine::Time::frameCount();
}

void GunPlayerScript::LateUpdate() {
    if (bulletEffect && !bulletEffect->activeSelf() && engine::Time::frameCount() > _muzzleFrame)
        bulletEffect->SetActive(true);
}

void GunPlayerScript::PlayAni(const std::string& aniName) {
    // Hand and gun are asked separately, so a state that only one of them has still plays there.
    if (handAnimator && handAnimator->HasState(aniName)) handAnimator->Play(aniName, -1, 0);
    if (weaponAni && weaponAni->HasState(aniName)) weaponAni->Play(aniName, -1, 0);
}

void GunPlayerScript::StopAni() {
    // Stops the hand by its speed alone, so ResumeAni continues from the same pose; the gun's own
    // animator is not touched.
    if (handAnimator) handAnimator->speed = 0;
}

void GunPlayerScript::ResumeAni() {
    if (handAnimator) handAnimator->speed = 1;
}

bool GunPlayerScript::IsInSize(float blockX, float radius) const {
    // Both edges count as hits: with the aim at 1, mSizeOffset 0.3 and radius 0.2, blockX from 0.5
    // to 1.5 is inside.
    return _posX - mSizeOffset - radius <= blockX && blockX <= _posX + mSizeOffset + radius;
}

void GunPlayerScript::SetWeaponY(float x, float sizeX) {
    if (!weaponRT || sizeX == 0) return;
    // The yaw grows with the share of sizeX that x covers, toward rYMin on the left and rYMax on
    // the right: x = -1 with sizeX 2 gives half of rYMin. Nothing is clamped, so x must stay
    // within sizeX for the yaw to stay within those limits.
    const float yaw = std::fabs(x) / sizeX * (x < 0 ? rYMin : rYMax);
    weaponRT->SetLocalEulerAngles({0, yaw, 0});
}

// The table is asked only for a charm whose id is a number and whose saved state is not 0;
// otherwise the result is 1.
float GunPlayerScript::GetCharmCoinBuff() const {
    if (_charmSkinId.empty()) return 1;
    int32_t id = 0;
    if (!engine::text::TryParseInt(_charmSkinId, id)) return 1;
    if (GunGameData::GetCharmState(id) == 0) return 1;
    return GunCharmTable::Instance()->GetCurCharmCoinBuff(id);
}

engine::Vec3 GunPlayerScript::GetPos() const {
    // x is the aim itself, without the object's own x, while y adds the distance travelled along
    // the road.
    return {_posX, _posY + transform()->position().y, 0};
}

void GunPlayerScript::Close() {
    engine::Destroy(gameObject());
}
