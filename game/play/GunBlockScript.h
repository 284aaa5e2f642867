// A block on the road for one beat-map entry: placed at time × speed, it judges itself every
// Gaming frame from where the aim was at its moment on the play's aim track (hit, perfect, miss:
// the moment it was first over the block, whatever the frame rate), scores, triggers the feedback
// of HUD, gun and scene, and returns itself to its pool. Long blocks are held and score again on
// every sixteenth note of the song the aim stays on them for. Each coming hit's sound is placed on
// its moment in the song while the aim is over the block (GunSoundCue). Pooled; owned by its
// GameObject. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/beatmap/NodeData.h"
#include "game/play/GunSoundCue.h"

namespace engine {
class Animator;
class GameObject;
class Transform;
}  // namespace engine
class GunGameScene;

class GunBlockScript : public engine::Component {
public:
    // Template parts of long blocks (null on the other templates).
    engine::Transform* _top = nullptr;
    engine::Transform* _middle = nullptr;
    engine::Transform* _bottom = nullptr;
    // The coin a gold entry carries on the plain block (null on the other templates).
    engine::GameObject* _goldMark = nullptr;
    engine::Animator* _animator = nullptr;
    float _halfWidth = 0.5f;
    float _halfHeight = 0.5f;
    float _offset = 0;

    eBlockState state = eBlockState::eInit;

    // `play` is the play the block belongs to, which it reports its hits and misses to.
    void InitData(const NodeData& data, engine::Ref<GunGameScene> play);
    void InitShow();
    bool InitBlockAni(bool isInit);
    const NodeData& GetNodeData() const { return _data; }
    int GetScoreLevel() const;
    // The judgement level of a hit at song moment `clock`.
    int ScoreLevelAt(float clock) const;
    // Scores a hit at the play's clock (a test's or a tutorial's direct hit).
    void ColliderBlock();
    void MissBlock();
    void Release();

    float posX() const { return _posX; }
    bool isLong() const { return _data.type == eBlockType::Long; }
    // The latest moment this block can still be hit (the end of its hit window).
    float HitWindowEnd() const;
    float PerfectWindowEnd() const;
    // One Gaming frame of judgement, run by the session after it advanced its clock, so every
    // block sees the same moment whatever order the engine keeps its components in.
    void Tick();
    // Sixteenth notes of the hold the clock has passed at `clock` (0 at its start).
    int HoldTickAt(float clock) const;
    // The seconds between a hold's scores at `bpm` (a row without a tempo scores as at 120).
    static float HoldInterval(int bpm);
    // The song moments at which a perfect player's hits of `entry` sound, in order: its moment, or
    // for a hold its start and every sixteenth after it up to its end.
    static void SoundingMoments(const NodeData& entry, int bpm, std::vector<double>& out);

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;

private:
    // A hit judged at song moment `moment` (when the aim came over it, or a hold's sixteenth).
    void ScoreHit(float moment);
    // Places or withdraws the coming hit's sound, from where the aim is now.
    void PlanSound();
    void TickTap(double clock, float lo, float hi);
    void TickHeld(double clock, float lo, float hi);
    int HoldTicks() const;  // sixteenths in the whole hold
    void AttachHitEffect();
    void ApplyNextColor();

    NodeData _data;
    std::string _poolName;           // the object is renamed to its entry's index, so the pool is kept here
    float _normalHalfHeight = 0.5f;  // the template's value; long blocks compute their own
    engine::Ref<engine::GameObject> _effect;
    std::vector<engine::Ref<engine::GameObject>> _effectLst;
    engine::Ref<GunGameScene> _play;
    float _posX = 0;
    engine::Vec3 _size{};
    engine::Vec3 _topPos{}, _bottomPos{};
    float _bodySize = 0;
    float _timeTimer = 0.125f;
    int _holdTick = 0;  // the last sixteenth of the hold that has scored
    double _heldUntil = 0;  // the moment up to which the hold has been followed on the aim track
    GunSoundCue _cue;       // the coming hit's shot
    GunSoundCue _chime;     // a key's chime, with its shot
    bool _colorAdvanced = false;
};
