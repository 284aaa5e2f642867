#include "game/play/GunGameScene.h"

#include "game/play/GunPlayPools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Renderers.h"
#include "engine/text/Format.h"
#include "engine/ui/Canvas.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunPlatformUtil.h"
#include "game/base/GunRandomUtil.h"
#include "game/base/GunTimerUtil.h"
#include "game/base/PoolManager.h"
#include "game/composition/GunCompositionUtil.h"
#include "game/data/GunGameData.h"
#include "game/play/CreateObjManager.h"
#include "game/play/GunBlockScript.h"
#include "game/play/GunGameUILayer.h"
#include "game/play/GunMaterialColorManager.h"
#include "game/play/GunNodeTable.h"
#include "game/play/GunPickupSpawner.h"
#include "game/play/GunPlayerScript.h"
#include "game/play/IPlayScreen.h"
#include "game/play/PlayReport.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunGameScene);

engine::Ref<GunGameScene> GunGameScene::instance;

namespace {

GunAudioScript* Audio() {
    return GunAudioScript::getAudioScript();
}

}  // namespace

void GunGameScene::Configure(const engine::Props& props) {
    listColors = props.ColorList("listColors");
    _addBlockTime = props.Float("_addBlockTime", _addBlockTime);
}

void GunGameScene::Awake() {
    mCamera = FindChild<engine::Camera>("CameraRig/PlayCamera");
    mPlayerCamera = FindChild<engine::Camera>("CameraRig/PlayerCamera");
    cameraTrans = FindChild<engine::Transform>("CameraRig");
    blockTrans = FindChild<engine::Transform>("Blocks");
    bgRoot = FindChild<engine::Transform>("CameraRig/BgRoot");
    _gridAni = FindChild<engine::Animator>("CameraRig/Grid");
    _cornerAni = FindChild<engine::Animator>("CameraRig/Corner");
    _crackAni = FindChild<engine::Animator>("CameraRig/Crack");
    if (listColors.empty()) listColors.push_back(engine::Color::White());

    _initCameraPosY = cameraTrans->localPosition().y;
    instance = engine::Ref<GunGameScene>(this);
    _curShowBlockLst.clear();
    // Reserved once: the road never holds more than a few seconds of entries, and spawning or
    // judging must not allocate in the middle of a song.
    _curShowBlockLst.reserve(256);
    _tickList.reserve(256);
    _effectReturns.reserve(512);
    _curColorIndex = GunRandomUtil::getRandom(0, static_cast<int>(listColors.size()) - 1, 0);
}

void GunGameScene::Init(int songId_, std::vector<NodeData>& nodeDatas, const std::string& enterType) {
    // The loading screen only creates a play after a successful load; an empty list still must
    // not reach the end-time rule below.
    if (nodeDatas.empty()) {
        engine::Log::Warning("GunGameScene.Init: empty beat map for song " + std::to_string(songId_));
        _songBlockList = &nodeDatas;
        return;
    }
    songId = songId_;

    if (bgObj) engine::Destroy(bgObj.get());
    const int sceneId = GunGameData::SceneId();
    if (auto bg = engine::Resources::LoadTemplate(engine::text::Format("Prefabs/Bg/bg{0}", sceneId))) {
        engine::GameObject* obj = engine::Instantiate(bg, bgRoot);
        bgObj = engine::Ref<engine::GameObject>(obj);
        if (obj) {
            _bgAni = engine::Ref<engine::Animator>(obj->GetComponent<engine::Animator>());
            if (auto* blink = obj->transform()->Find("blink"))
                _blinkAni =
                    engine::Ref<engine::Animator>(blink->gameObject()->GetComponent<engine::Animator>());
        }
    }
    GunGameData::SceneId(sceneId + 1 > 5 ? 1 : sceneId + 1);

    const float w = GunLayerManager::width(), h = GunLayerManager::height();
    roadWidth = w / std::max(w, h) * mCamera->orthographicSize;
    FitRoadPicture();
    session.GetGameStarCnt = 0;

    _enterType = enterType;
    _songBlockList = &nodeDatas;
    _songBlockHead = 0;
    songData = GunSongTable::Instance()->GetDataBySongId(songId);
    _endTime = nodeDatas.back().time;

    if (GunGameData::GetInt("isFirstEnter", 1) == 1 && songId == GunSongTable::GuideSongId) {
        _curColorIndex = 0;
        ApplyColor(listColors[0]);
    }
    if (GunGameData::IsGuide() == 1) GunPlaySession::FreeReliveCnt = 3;

    GunLayerManager::ShowLayer(GunConsts::Layer::GunGameUILayer);
    if (auto* hud = GunGameUILayer::s_instance.get()) {
        int k = 0;
        for (const NodeData& e : nodeDatas) {
            if (e.type == eBlockType::Star) hud->SetStarProgress(++k, e.time);
        }
    }
    GunPickupSpawner::Plan(nodeDatas, songData ? songData->diamond : 0, _diamondEntries);
    CreateObjManager::Instance().Prepare(_diamondEntries);
    GunPlatformUtil::getInstance();  // the first hit vibrates: the bridge is made now, not then
    ReserveForPools();
    BlockAdd();
    SetPlayerSkin("");
    SetPlayCharmSkin("");
    if (auto* gun = GunPlayerScript::instance.get()) gun->SetBulletEffect(GunGameData::GunFireSkinId());
}

// Pooled objects hang under the block root, the gun and the high canvas while they are out; those
// get room for every object the pools hold, so taking one never grows a list mid-play.
void GunGameScene::ReserveForPools() {
    auto idle = [](const char* name) {
        const GunPoolGameObjectUtil* pool = PoolManager::FindPool(name);
        return pool ? static_cast<int>(pool->idleCount()) : 0;
    };
    blockTrans->gameObject()->ReserveChildren(idle("block2D") + idle("block_long") + idle("Star") +
                                              idle("Key") + idle("Diamond"));
    if (auto* gun = GunPlayerScript::instance.get()) gun->gameObject()->ReserveChildren(idle("target_hit"));
    if (engine::Canvas* high = GunLayerManager::highCanvas())
        high->gameObject()->ReserveChildren(idle("good_ui") + idle("perfect_ui") + idle("miss_ui"));
}

bool GunGameScene::GameStart() {
    if (!_songBlockList || _songBlockList->empty()) return false;
    gameState = eGameState::Gaming;
    musicPlayTime = 0;
    _clock = 0;
    _audioOffset = GunGameData::AudioOffsetMs() / 1000.0;
    _goldPerHit = GoldPerHit();  // the skins chosen on the ready panel are on by now
    _musicSync.Reset();
    if (auto* gun = GunPlayerScript::instance.get()) {
        gun->ClearMoves();
        _aim.Reset(0, gun->GetPosX());
    }
    BlockAdd();
    if (auto* audio = Audio(); audio && audio->m_musicPlayer) {
        audio->m_musicPlayer->SetTime(0);
        audio->resumeMusic();
    }
    return true;
}

void GunGameScene::Update() {
    if (gameState != eGameState::Gaming) return;
    if (musicPlayTime != static_cast<float>(_clock)) _clock = musicPlayTime;
    const double before = _clock;
    _clock = AdvanceClock(engine::Time::deltaTime());
    musicPlayTime = static_cast<float>(_clock);
    TrackAim(before);
    auto* hud = GunGameUILayer::s_instance.get();
    if (musicPlayTime >= _endTime && hud) hud->mIsCanControl = false;
    if (musicPlayTime >= _endTime + 1) {
        GameOver();
        return;
    }
    BlockAdd();
    TickBlocks();
    ReturnDueEffects();
}

double GunGameScene::AdvanceClock(float dt) {
    // The silent device's clock is the frame clock itself: there is nothing to steer toward. On a
    // real one the clock follows what the player hears: the device's heard position, later by the
    // player's audio offset (what the device does not know of its own latency).
    auto* audio = Audio();
    const bool audible = audio && audio->m_musicPlayer && audio->m_musicPlayer->isPlaying() &&
                         engine::AudioSystem::Instance().device().name() != "null";
    const double heard = audible ? std::max(0.0, audio->m_musicPlayer->heardTime() - _audioOffset) : -1.0;
    return _musicSync.Advance(_clock, dt, heard);
}

// The aim's moves since the last frame go on the track at the song moment each happened: the clock
// now less how long before this frame's input it was, never before the last frame's clock (whose
// blocks were judged already) nor after this one's.
void GunGameScene::TrackAim(double from) {
    auto* gun = GunPlayerScript::instance.get();
    if (!gun) return;
    for (const GunPlayerScript::Move& m : gun->PendingMoves())
        _aim.Move(std::clamp(_clock - static_cast<double>(m.age), from, _clock), m.x);
    gun->ClearMoves();
    // A long play keeps the last few seconds: no block looks further back.
    if (_aim.moves().size() > 3000) _aim.Forget(_clock - 10);
}

void GunGameScene::TickBlocks() {
    // Blocks leave the list while they are judged; walk a copy so none is skipped.
    _tickList.assign(_curShowBlockLst.begin(), _curShowBlockLst.end());
    for (GunBlockScript* block : _tickList) {
        if (gameState != eGameState::Gaming) break;  // a miss may have ended the play this frame
        if (std::find(_curShowBlockLst.begin(), _curShowBlockLst.end(), block) == _curShowBlockLst.end())
            continue;
        block->Tick();
    }
}

// The road's picture (the grid under the camera rig) spans the road across and the view along,
// whatever the window's shape; its pixels are 1/100 of a world unit at scale 1.
void GunGameScene::FitRoadPicture() {
    auto* grid = _gridAni ? _gridAni->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (!grid || !grid->sprite) return;
    const engine::Vec2 size = grid->sprite->size() / 100.f;
    if (size.x <= 0 || size.y <= 0) return;
    grid->transform()->SetLocalScale(
        {2.f * roadWidth / size.x, 2.f * mCamera->orthographicSize / size.y, 1.f});
}

void GunGameScene::LateUpdate() {
    if (gameState != eGameState::Gaming) return;
    auto* gun = GunPlayerScript::instance.get();
    if (!gun || !cameraTrans) return;
    engine::Vec3 p = cameraTrans->localPosition();
    p.y = gun->transform()->localPosition().y + _initCameraPosY;
    cameraTrans->SetLocalPosition(p);
}

// Where the gun and the camera stand at the current clock, as the Gaming frames put them; a
// rewound play shows its road from the rewind point during the lead-in.
void GunGameScene::PlaceOnRoad() {
    auto* gun = GunPlayerScript::instance.get();
    if (!gun) return;
    engine::Vec3 g = gun->transform()->localPosition();
    g.y = musicPlayTime * GunNodeTable::Instance()->speed;
    gun->transform()->SetLocalPosition(g);
    if (!cameraTrans) return;
    engine::Vec3 c = cameraTrans->localPosition();
    c.y = g.y + _initCameraPosY;
    cameraTrans->SetLocalPosition(c);
}

void GunGameScene::LeadIn() {
    gameState = eGameState::Pause;
    engine::Time::SetTimeScale(0);
    if (auto* audio = Audio()) audio->pauseMusic();
    if (auto* gun = GunPlayerScript::instance.get()) gun->StopAni();
    _leadInEnd = engine::Clock::Now().AddSeconds(kLeadInSeconds);
    if (_leadIn) return;  // already counting: it counts from the start again
    _leadIn = true;
    StartRoutine(RunLeadIn(++_leadInRun));
}

void GunGameScene::CancelLeadIn() {
    if (!_leadIn) return;
    _leadIn = false;
    if (auto* hud = GunGameUILayer::s_instance.get()) hud->ShowLeadIn(0);
}

engine::Routine GunGameScene::RunLeadIn(int run) {
    // Wall time: the player counts along with it, and nothing of the game moves meanwhile.
    for (;;) {
        if (!_leadIn || run != _leadInRun) co_return;  // cancelled: the play stays held
        const double left = _leadInEnd.SecondsSince(engine::Clock::Now());
        if (left <= 0) break;
        if (auto* hud = GunGameUILayer::s_instance.get()) hud->ShowLeadIn(static_cast<int>(std::ceil(left)));
        co_await engine::NextFrame();
    }
    _leadIn = false;
    engine::Time::SetTimeScale(1);
    if (auto* hud = GunGameUILayer::s_instance.get()) hud->ShowLeadIn(0);
    if (gameState != eGameState::Pause) co_return;  // the play was left meanwhile
    gameState = eGameState::Gaming;
    // The song goes on from where it was heard: the clock waits for it to come out again.
    _musicSync.Reset();
    if (auto* audio = Audio()) audio->resumeMusic();
    if (auto* gun = GunPlayerScript::instance.get()) gun->ResumeAni();
}

void GunGameScene::BlockAdd() {
    if (!_songBlockList || _songBlockHead >= _songBlockList->size()) return;
    const NodeData& e = (*_songBlockList)[_songBlockHead];
    if (e.time - musicPlayTime > _addBlockTime) return;
    engine::GameObject* obj = PoolManager::CreatePref(GunPlayPools::BlockTemplate(e.type), "Prefabs/Games");
    ++_songBlockHead;
    if (!obj) return;
    obj->transform()->SetParent(blockTrans, false);
    auto* block = obj->GetComponent<GunBlockScript>();
    if (!block) return;
    block->InitData(e, engine::Ref<GunGameScene>(this));
    _curShowBlockLst.push_back(block);
    if (std::binary_search(_diamondEntries.begin(), _diamondEntries.end(), e.index))
        GunPickupSpawner::SpawnDiamond(e, blockTrans, engine::Ref<GunGameScene>(this));
}

void GunGameScene::ReleaseBlcok(GunBlockScript* block) {
    auto it = std::find(_curShowBlockLst.begin(), _curShowBlockLst.end(), block);
    if (it != _curShowBlockLst.end()) _curShowBlockLst.erase(it);
}

void GunGameScene::ReturnLater(engine::GameObject* effect, float delay) {
    if (!effect) return;
    _effectReturns.push_back({engine::Ref<engine::GameObject>(effect), engine::Time::time() + delay});
}

void GunGameScene::ReturnDueEffects() {
    const float now = engine::Time::time();
    size_t kept = 0;
    for (size_t i = 0; i < _effectReturns.size(); ++i) {
        auto& r = _effectReturns[i];
        if (r.due <= now) {
            if (r.effect) PoolManager::Release(r.effect.get());
        } else {
            _effectReturns[kept++] = r;
        }
    }
    _effectReturns.resize(kept);
}

// The best gun's buff × 100 × the worn charm's buff. Neither can change while a play runs (the
// board and the skins are out of reach), so it is worked out when the play starts, not on every
// hit: both come from the profile, whose every read is a query of the store.
int64_t GunGameScene::GoldPerHit() const {
    const GunData* best = GunCompositionUtil::GetCurMaxGunData();
    const double coinBuff = best ? best->coinBuff : 1.0;
    auto* gun = GunPlayerScript::instance.get();
    const double charmBuff = gun ? gun->GetCharmCoinBuff() : 1.0;
    // Products such as 1.5 × 100 × 1.2 land a hair under the whole number in binary; the
    // fraction is dropped only after rounding that noise away.
    return static_cast<int64_t>(coinBuff * 100.0 * charmBuff + 1e-6);
}

void GunGameScene::AddGold(int collisionLevel) {
    curCollisionLv = collisionLevel;
    if (_goldPerHit < 0) _goldPerHit = GoldPerHit();
    const int64_t gold = _goldPerHit;
    _addGold = gold;
    comboCount = collisionLevel >= 2 ? comboCount + 1 : 0;
    maxCombo = std::max(maxCombo, comboCount);
    goldCount += gold;
    if (auto* hud = GunGameUILayer::s_instance.get()) hud->RefreshGold(gold, collisionLevel);
}

void GunGameScene::ColiderBlock(eBlockType type) {
    if (_gridAni) _gridAni->Play("grid_scale");
    if (type == eBlockType::ChangeColor) _isColiderColor = true;
    if (_blinkAni) _blinkAni->Play(_isChangeColor ? "blink2" : "blink1");
}

void GunGameScene::MissBlock() {
    ++missCount;
    if (_cornerAni) _cornerAni->Play("screen_red");
    if (_crackAni) _crackAni->Play("crack");
}

void GunGameScene::PlayColorEffect(float time) {
    _isChangeColor = true;
    _colorTime = time;
    if (_bgAni) _bgAni->Play("colorchange");
}

engine::Color GunGameScene::GetCurColor() const {
    return listColors[static_cast<size_t>(_curColorIndex)];
}

engine::Color GunGameScene::GetNextColor() {
    _curColorIndex = _curColorIndex + 1 >= static_cast<int>(listColors.size()) ? 0 : _curColorIndex + 1;
    return GetCurColor();
}

engine::Color GunGameScene::GetLastColor() {
    _curColorIndex = _curColorIndex - 1 < 0 ? static_cast<int>(listColors.size()) - 1 : _curColorIndex - 1;
    return GetCurColor();
}

void GunGameScene::ApplyColor(engine::Color color) {
    GunMaterialColorManager::SetColor(color);
}

void GunGameScene::SetBlockRootPos(float y) {
    if (!blockTrans) return;
    engine::Vec3 p = blockTrans->localPosition();
    p.y = y;
    blockTrans->SetLocalPosition(p);
}

void GunGameScene::SetPlayerSkin(const std::string& skinId) {
    auto* gun = GunPlayerScript::instance.get();
    if (!gun) return;
    gun->Init();
    gun->SetWeapon(skinId.empty() ? GunGameData::SkinId() : skinId);
}

void GunGameScene::SetPlayCharmSkin(const std::string& skinId) {
    auto* gun = GunPlayerScript::instance.get();
    if (!gun) return;
    gun->SetCharm(skinId.empty() ? GunGameData::CharmSkinId() : skinId);
}

void GunGameScene::GameDie(bool isDelay, float dieTime) {
    if (gameState == eGameState::Die) return;
    if (auto* hud = GunGameUILayer::s_instance.get()) hud->mIsCanControl = false;
    if (isDelay) {
        gameState = eGameState::Die;
        auto* audio = Audio();
        // Where the player heard the song when it ended, not where the mixer had got to.
        _dieTime = audio && audio->m_musicPlayer ? static_cast<float>(audio->m_musicPlayer->heardTime())
                                                 : musicPlayTime;
        if (engine::GameObject* fx = PoolManager::CreatePref("DeathFX", "Prefabs/Effect")) {
            if (auto* gun = GunPlayerScript::instance.get())
                fx->transform()->SetPosition(gun->transform()->position());
        }
        StartRoutine(DieAfter(1));
    } else {
        _dieTime = dieTime;
        gameState = eGameState::Die;
        StartRoutine(DieAfter(2));
    }
}

engine::Routine GunGameScene::DieAfter(float seconds) {
    co_await engine::Seconds(seconds);
    if (auto* audio = Audio()) audio->pauseMusic();
    // The offer is handed this play and its session: it never looks the play up.
    if (auto* screen =
            dynamic_cast<IPlayScreen*>(GunLayerManager::ShowLayer(GunConsts::Layer::GameReliveLayer)))
        screen->OpenFor(engine::Ref<GunGameScene>(this), session);
}

void GunGameScene::Relive() {
    ++reliveCount;
    _isStartInit = false;
    auto* audio = Audio();
    comboCount = 0;
    const float r = _dieTime >= 3 ? _dieTime - 3 : 0;
    // The music waits at the rewind point through the lead-in and goes on with the play.
    if (audio && audio->m_musicPlayer) audio->m_musicPlayer->SetTime(r);
    musicPlayTime = r;
    _clock = r;
    if (auto* gun = GunPlayerScript::instance.get()) {
        gun->ClearMoves();
        _aim.Reset(r, gun->GetPosX());
    }
    if (!_isColiderColor) {
        _isChangeColor = _colorTime < r;
        ApplyColor(GetLastColor());
    }
    LeadIn();
    PlaceOnRoad();
    for (size_t i = _curShowBlockLst.size(); i-- > 0;) {
        if (i >= _curShowBlockLst.size()) continue;  // a release above shortened the list
        GunBlockScript* block = _curShowBlockLst[i];
        if (block->state == eBlockState::eCollider)
            block->Release();
        else
            _isStartInit = block->InitBlockAni(_isStartInit);
    }
    // Game time: counted from the end of the lead-in.
    engine::Ref<GunGameScene> self(this);
    GunTimerUtil::Instance()->After(0.5f, [self] {
        if (self)
            if (auto* hud = GunGameUILayer::s_instance.get()) hud->mIsCanControl = true;
    });
}

void GunGameScene::GameOver() {
    if (_isCallGameOver) return;
    _isCallGameOver = true;
    _reachedEnd = true;
    session.GameEnd = true;
    gameState = eGameState::End;
    if (auto* audio = Audio()) audio->stopMusic();
    char line[160];
    std::snprintf(line, sizeof line,
                  "play clock: %d jumps past the frame time (largest %.1f ms), %d set to the heard song",
                  _musicSync.jumps(), _musicSync.largestJump() * 1000, _musicSync.hitches());
    engine::Log::Info(line);
    StartRoutine(EndAfterSecond());
}

engine::Routine GunGameScene::EndAfterSecond() {
    co_await engine::Seconds(1);
    Close();
    GunLayerManager::ShowLayer(GunConsts::Layer::GameOverLayer);
}

void GunGameScene::GameExit(GunConsts::Layer layer) {
    if (_isCallGameOver) return;
    _isCallGameOver = true;
    session.GameEnd = false;
    gameState = eGameState::End;
    if (auto* audio = Audio()) audio->stopMusic();
    Close();
    GunLayerManager::ShowLayer(layer);
}

void GunGameScene::SnapshotTotals(bool finished) {
    lastPlay.songId = songId;
    lastPlay.songData = songData;
    lastPlay.goldCount = goldCount;
    lastPlay.diamondCount = diamondCount;
    lastPlay.mIsGetKey = mIsGetKey;
    lastPlay.session = session;
    lastPlay.perfect = session.PerfectCnt;
    lastPlay.good = session.GoodCnt;
    lastPlay.miss = missCount;
    lastPlay.maxCombo = maxCombo;
    lastPlay.stars = session.GetGameStarCnt;
    lastPlay.relives = reliveCount;
    lastPlay.musicPlayTime = musicPlayTime;
    lastPlay.endTime = _endTime;
    lastPlay.finished = finished;
}

void GunGameScene::Close() {
    if (_closed) return;
    _closed = true;
    // A play closed in the middle of its lead-in takes its frozen time scale with it.
    if (_leadIn) engine::Time::SetTimeScale(1);
    _leadIn = false;
    SnapshotTotals(_reachedEnd);
    // Blocks on the road and effects under the gun go with the scene; the pools drop the idle rest.
    _curShowBlockLst.clear();
    _effectReturns.clear();
    PoolManager::Clear();
    GunPickupSpawner::Clear();
    if (auto* gun = GunPlayerScript::instance.get()) gun->Close();
    if (auto* hud = GunGameUILayer::s_instance.get()) hud->Close();
    engine::Destroy(gameObject());
    PlayReport::OnPlayClosed(lastPlay);
}

namespace {
[[maybe_unused]] const bool kLastPlayReset = engine::OnStaticReset([] { GunGameScene::lastPlay = {}; });
}  // namespace
