// One play of one song: the state machine, the session clock kept in step with the heard music,
// the queue of pending beat-map entries and the blocks on the road, gold and combo, the scene
// colour and backdrop, and the way out to death, relive, pause and the result screen.
// The component on the root of "Prefabs/Scene/Scene1". `instance` is the live play (null once its
// objects are gone); `lastPlay` keeps the totals of the play that closed last, for the result
// screen and the result line. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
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
struct GunReplay;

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
    // The run the play showed: as it was recorded, or the replay it watched.
    std::shared_ptr<const GunReplay> recording;
    bool watched = false;   // the play was a replay: it grants nothing and records no result
    bool practice = false;  // the play was practice: the same
};

// A practice play: from a section of the song, at a speed, once or again and again. The clock
// stays song time and runs at `speed` (the music is stretched to match, its pitch kept), so every
// block is judged on its own moment as at full speed; nothing is granted, recorded or kept, and
// the hearts never run out.
struct GunPractice {
    float from = 0;   // the section's start, song time
    float to = 0;     // where it ends (the next section, or the song's end)
    float speed = 1;  // 0.5 .. 1
    bool loop = false;
    static constexpr float kLead = 2;  // seconds of song before the section's first block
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

    // The replay the next play made watches instead of taking the player's input (set by the
    // flow that starts it, taken by Init). A watched play puts the recorded aim moves on its aim
    // track at their own song moments as its clock reaches them, instead of the player's, so its
    // blocks judge them as the recorded play's judged them, whatever the frame rate; it takes the
    // relives that play took, ends where it ended, and grants nothing.
    static inline std::shared_ptr<const GunReplay> pendingWatch;
    // The practice the next play made runs (set by the practice panel, taken by Init).
    static inline std::optional<GunPractice> pendingPractice;
    // The sections a player can start practice at: the song's start, then every colour change
    // and star of the beat map (a start within 2 s of the last is not a section of its own).
    static std::vector<float> Sections(const std::vector<NodeData>& entries);

    void Init(int songId, std::vector<NodeData>& nodeDatas, const std::string& enterType);
    bool IsWatching() const { return static_cast<bool>(_watch); }
    bool IsPractice() const { return _practice.has_value(); }
    const std::optional<GunPractice>& practice() const { return _practice; }
    // Where the song's best kept run aimed at this moment of the song (its lateral road
    // position), while the ghost mark is on and that run covers the moment; false otherwise. The
    // ghost follows the best run's first pass (up to its first relive).
    bool GhostAim(float& roadX) const;
    // The run being recorded (null while watching one).
    const GunReplay* recording() const { return _recording.get(); }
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
    double AdvanceClock(double from, float dt);
    // The aim's moves since the last frame on the track (and in the recording).
    void TrackAim(double from);
    // A watched replay's moves up to the clock, on the track as the recorded play put them.
    void FeedWatched();
    // One judging step at the clock as it stands: the end of the song, new blocks, the blocks'
    // judgement, effects due back.
    void Judge();
    void BeginRecording();
    // The aim track starts afresh at `at` (the start, a relive), recorded as such.
    void ResetAim(double at, float x);
    engine::Routine StartWatching();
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
    bool _reduceFlashing = false;      // the player's setting, read when the play is made
    std::shared_ptr<GunReplay> _recording;
    std::shared_ptr<const GunReplay> _watch;
    std::shared_ptr<const GunReplay> _ghost;
    std::optional<GunPractice> _practice;
    void PracticeFromTheTop();
    size_t FirstEntryFrom(float time) const;
    mutable size_t _ghostNext = 0;
    size_t _watchNext = 0;    // the next recorded sample to judge
    size_t _watchRelive = 0;  // the next recorded relive
    float _watchScale = 1;    // this road's width over the recorded one
    bool _reachedEnd = false;
    bool _closed = false;
    bool _leadIn = false;
    int _leadInRun = 0;  // which lead-in is the live one (a cancelled one's routine bows out)
    engine::DateTime _leadInEnd;
};
