// The player's gun in the play scene: advances along the road with the session clock, wears the
// equipped gun skin, charm and muzzle flash, plays the fire feedback of a hit, and answers the one
// spatial question of judgement, whether the aim covers a lateral position (IsInSize).
// Part of the scene template; `instance` is the current play's. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
class GameObject;
class Transform;
}  // namespace engine

class GunPlayerScript : public engine::Component {
public:
    static engine::Ref<GunPlayerScript> instance;

    float mSizeOffset = 0.3f;
    float rYMax = 27;
    float rYMin = -25;
    engine::Ref<engine::GameObject> weapon;
    engine::Transform* weaponRT = nullptr;
    engine::Ref<engine::GameObject> bulletEffect;
    engine::Transform* weaponRoot = nullptr;
    engine::Ref<engine::Animator> weaponAni;
    engine::Animator* handAnimator = nullptr;

    void Init();
    void SetWeapon(const std::string& skinId);
    void SetCharm(const std::string& skinId);
    void SetBulletEffect(const std::string& muzzleEffectName);
    // The fire feedback of a hit; its shot sounds here unless it was placed on the hit's moment
    // already (`sounded`).
    void ColiderBlock(bool sounded = false);
    // The clip of this gun's shot.
    const std::string& shotPath() const { return _shotPath; }
    void PlayAni(const std::string& aniName);
    void StopAni();
    void ResumeAni();
    bool IsInSize(float blockX, float radius) const;
    void SetWeaponY(float x, float sizeX);
    float GetCharmCoinBuff() const;

    // Moves the aim across the road; `age`: how long before the frame handling it the move really
    // happened (the input's own time). Each move is kept for the play's aim track (TakeMoves).
    void SetPosX(float x, float age = 0);
    float GetPosX() const { return _posX; }
    void SetPosY(float y) { _posY = y; }
    float GetPosY() const { return _posY; }
    void SetSizeOffset(float sizeOffset) { mSizeOffset = sizeOffset; }
    engine::Vec3 GetLocalPos() const { return {_posX, _posY, 0}; }
    engine::Vec3 GetPos() const;
    void Close();

    struct Move {
        float x, age;
    };
    // The moves since the last call, oldest first (the play puts them on its track each frame).
    const std::vector<Move>& PendingMoves() const { return _moves; }
    void ClearMoves() { _moves.clear(); }

    const std::string& skinId() const { return _skinId; }
    const std::string& charmSkinId() const { return _charmSkinId; }
    const std::string& muzzleEffectName() const { return _muzzleEffectName; }
    engine::Ref<engine::GameObject> charmObj() const { return _charmObj; }

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void PrepareMuzzleEffect();
    engine::Ref<engine::GameObject> _charmObj;
    engine::Ref<engine::Transform> _charmRoot;
    engine::Ref<engine::Transform> _muzzleEffectRoot;
    float _posX = 0;
    std::vector<Move> _moves;
    std::string _shotPath;
    float _posY = 0;
    std::string _skinId;
    std::string _charmSkinId;
    std::string _muzzleEffectName = "7001";
    int _muzzleFrame = 0;                // the frame the flash was switched off for a replay
    engine::Collider2D* _aim = nullptr;  // touch body at the mark, for pickups
};
