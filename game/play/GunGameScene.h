// One play of one song: the state machine, the session clock kept in step with the heard music,
// the queue of pending beat-map entries and the blocks on the road, gold and combo, the scene
// colour and backdrop, and the way out to death, relive, pause and the result screen.
// The component on the root of "Prefabs/Scene/Scene1". `instance` is the live play (null once its
// objects are gone); `lastPlay` keeps the totals of the play that closed last, for the result
// screen and the result line. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/base/GunConsts.h"
#include "game/beatmap/NodeData.h"
#include "game/play/GunAimTrack.h"
#include "game/play/GunMusicSync.h"
#include "game/play/GunPlaySession.h"

namespace engine {
class Animator;
class Camera;
class GameObject;
class Transform;
}  // namespace engine
class GunBlockScript;
class SongData;

// What the result screen and the result line need from a closed play.
struct GunPlayTotals {
    int32_t songId = 0;
    const SongData* songData = nullptr;
    int64_t goldCount = 0;
    int32_t diamondCount = 0;
    bool mIsGetKey = false;
    int32_t perfect = 0, good = 0, miss = 0;
    int32_t maxCombo = 0;
    int32_t stars = 0;  // stars taken in the play (its session's GetGameStarCnt at its close)
    int32_t relives = 0;
    float musicPlayTime = 0;
    float endTime = 0;
    bool finished = false;   // the song played to its end (GameOver), not abandoned
    GunPlaySession session;  // the play's session as it closed, for the result screen
};

class GunGameScene : public engine::Component {
public:
    enum class eGameState : int32_t { WaitStart = 0, Gaming = 1, Pause = 2, Guide = 3, Die = 4, End = 5 };

    // The current play; reads null once its objects are gone. What the result screen needs from
    // a closed play is in `lastPlay`, copied when the play closes.
    static engine::Ref<GunGameScene> instance;
    using PlayTotals = GunPlayTotals;
    static inline PlayTotals lastPlay;

    // Scene references, bound from the template by path.
    engine::Camera* mCamera = nullptr;
    engine::Camera* mPlayerCamera = nullptr;
    engine::Transform* cameraTrans = nullptr;
    engine::Transform* blockTrans = nullptr;
    engine::Transform* bgRoot = nullptr;
    engine::Ref<engine::GameObject> bgObj;
    std::vector<engine::Color> listColors;
    engine::Animator* _gridAni = nullptr;
    engine::Animator* _cornerAni = nullptr;
    engine::Animator* _crackAni = nullptr;
    engine::Ref<engine::Animator> _bgAni;
    engine::Ref<engine::Animator> _blinkAni;

    float roadWidth = 3;
    eGameState gameState = eGameState::WaitStart;
    const SongData* songData = nullptr;
    int32_t songId = 0;
    int32_t diamondCount = 0;
    int64_t goldCount = 0;
    int32_t comboCount = 0;
    int32_t maxCombo = 0;   // longest perfect run of the play, for the result line and golden runs
    int32_t missCount = 0;  // penalised misses of the play
    int32_t reliveCount = 0;
    float musicPlayTime = 0;
    bool mIsGetKey = false;
    // What this play shares with the screens over it (relive, pause; the result reads the copy
    // in lastPlay). Fresh with each play.
    GunPlaySession session;

    void Init(int songId, std::vector<NodeData>& nodeDatas, const std::string& enterType);
    bool GameStart();
    void GameDie(bool isDelay, float dieTime);
    // Rewinds 3 s before the death, resets the blocks, and goes on after the lead-in.
    void Relive();
    // The lead-in before a play goes on after a pause or a relive: the play holds (state Pause,
    // time scale 0, music paused) while a 3-2-1 countdown runs in wall time, then the time scale
    // is 1 again, the state Gaming and the music and the gun's animation run. Timers of game time
    // set before it (the pause lock, the relive's control delay) count only from its end.
    static constexpr double kLeadInSeconds = 3;
    void LeadIn();
    bool InLeadIn() const { return _leadIn; }
    // Stops a lead-in under way where it stands: the play stays held (state Pause, time scale 0,
    // music paused) for the pause screen, whose resume starts a whole lead-in again.
    void CancelLeadIn();
    void GameOver();
    void GameExit(GunConsts::Layer layer);
    void Close();

    void BlockAdd();
    void ReleaseBlcok(GunBlockScript* block);
    void AddGold(int collisionLevel);
    void ColiderBlock(eBlockType type);
    void MissBlock();
    void PlayColorEffect(float time);
    engine::Color GetCurColor() const;
    engine::Color GetNextColor();
    engine::Color GetLastColor();
    int GetCurColorIndex() const { return _curColorIndex; }
    void SetBlockRootPos(float y);
    float GetEndTime() const { return _endTime; }
    void SetPlayerSkin(const std::string& skinId);
    void SetPlayCharmSkin(const std::string& skinId);

    // Read-only views for the HUD, the autoplay adapter and tests.
    const std::vector<GunBlockScript*>& CurShowBlocks() const { return _curShowBlockLst; }
    const std::vector<NodeData>* PendingEntries() const { return _songBlockList; }
    size_t PendingBegin() const { return _songBlockHead; }
    const std::string& EnterType() const { return _enterType; }
    float DieTime() const { return _dieTime; }
    bool IsChangeColor() const { return _isChangeColor; }
    bool IsColiderColor() const { return _isColiderColor; }
    int64_t LastAddGold() const { return _addGold; }
    int curCollisionLv = 0;
    GunMusicSync& musicSync() { return _musicSync; }
    // The play clock in full precision (musicPlayTime is its float view).
    double clock() const { return _clock; }
    // Where the aim was over the play, on the song's time: what blocks are judged by.
    const GunAimTrack& aimTrack() const { return _aim; }
    // Hands a pooled effect back to its pool `delay` seconds of game time from now (hit effects
    // of released blocks); kept in a reserved list so a busy song schedules without allocating.
    void ReturnLater(engine::GameObject* effect, float delay);
    // Entries (by index) that carry a diamond pickup in this play.
    const std::vector<int>& DiamondEntries() const { return _diamondEntries; }

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FitRoadPicture();

private:
    engine::Routine DieAfter(float seconds);
    engine::Routine RunLeadIn(int run);
    void PlaceOnRoad();
    engine::Routine EndAfterSecond();
    double AdvanceClock(float dt);
    void TrackAim(double from);
    void TickBlocks();
    void ReturnDueEffects();
    void ApplyColor(engine::Color color);
    void SnapshotTotals(bool finished);
    void ReserveForPools();
    int64_t GoldPerHit() const;

    struct EffectReturn {
        engine::Ref<engine::GameObject> effect;
        float due = 0;
    };

    // The loader's list; consumed from the front by advancing _songBlockHead, so spawning never
    // shifts the vector (the head is cut off once, when the play closes).
    std::vector<NodeData>* _songBlockList = nullptr;
    size_t _songBlockHead = 0;
    int32_t _curColorIndex = 0;
    std::string _enterType;
    float _addBlockTime = 3.5f;
    float _endTime = 0;
    bool _isCallGameOver = false;
    float _initCameraPosY = 0;
    int64_t _addGold = 0;
    int64_t _goldPerHit = -1;  // worked out when the play starts
    float _dieTime = 0;
    bool _isChangeColor = false;
    bool _isColiderColor = false;
    float _colorTime = 0;
    std::vector<GunBlockScript*> _curShowBlockLst;  // pooled objects; removed before they are released
    bool _isStartInit = false;
    GunMusicSync _musicSync;
    GunAimTrack _aim;
    // The clock kept in double: a float summed frame by frame drifts by an amount that depends on
    // the frame rate. `musicPlayTime` is its float view; setting that from outside moves it.
    double _clock = 0;
    double _audioOffset = 0;                 // seconds, the player's, read when the play starts
    std::vector<GunBlockScript*> _tickList;  // the road as it was when this frame's judging began
    std::vector<EffectReturn> _effectReturns;
    std::vector<int> _diamondEntries;  // sorted entry indices
    bool _reachedEnd = false;
    bool _closed = false;
    bool _leadIn = false;
    int _leadInRun = 0;  // which lead-in is the live one (a cancelled one's routine bows out)
    engine::DateTime _leadInEnd;
};
