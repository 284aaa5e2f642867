#include "game/play/GunBlockScript.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunPlatformUtil.h"
#include "game/base/PoolManager.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/play/GunMaterialColorManager.h"
#include "game/play/GunNodeTable.h"
#include "game/play/GunPlaySession.h"
#include "game/play/GunPlayerScript.h"
#include "game/table/SongData.h"

ENGINE_COMPONENT(GunBlockScript);

namespace {
float Speed() {
    return GunNodeTable::Instance()->speed;
}
float SizeOffset() {
    auto* gun = GunPlayerScript::instance.get();
    return gun ? gun->mSizeOffset : 0.f;
}
}  // namespace

void GunBlockScript::Configure(const engine::Props& props) {
    _halfWidth = props.Float("_halfWidth", _halfWidth);
    _halfHeight = props.Float("_halfHeight", _halfHeight);
    _offset = props.Float("_offset", _offset);
    _normalHalfHeight = _halfHeight;
}

void GunBlockScript::Awake() {
    _top = TryFindChild<engine::Transform>("top");
    _middle = TryFindChild<engine::Transform>("middle");
    _bottom = TryFindChild<engine::Transform>("bottom");
    _goldMark = TryFindChild<engine::GameObject>("goldMark");
    _animator = GetComponent<engine::Animator>();
    if (!_animator) _animator = TryFindChild<engine::Animator>("model");
    // Taken before the pool renames the object after its entry.
    _poolName = gameObject()->name();
    _effectLst.reserve(64);
}

void GunBlockScript::InitData(const NodeData& data, engine::Ref<GunGameScene> play) {
    _data = data;
    _play = play;
    state = eBlockState::eInit;
    gameObject()->SetName(std::to_string(data.index));
    GunGameScene* scene = _play.get();
    const float roadWidth = scene ? scene->roadWidth : 3.f;
    _posX = roadWidth * (((data.posX - 0.5f) * GunPlaySession::DifficultyX + 0.5f) * 2.f - 1.f);
    transform()->SetLocalPosition({_posX, data.time * Speed(), 0});
    _timeTimer = HoldInterval(scene && scene->songData ? scene->songData->bpm : 0);
    _holdTick = 0;
    _heldUntil = 0;
    _cue.Clear();
    _chime.Clear();
    _colorAdvanced = false;
    _effect.reset();
    _effectLst.clear();
    _halfHeight = _normalHalfHeight;
    // Gold entries come on the plain block; the coin tells them apart (a pooled block may have
    // carried one before).
    if (_goldMark) _goldMark->SetActive(data.type == eBlockType::Gold);
    InitShow();
}

void GunBlockScript::InitShow() {
    if (!isLong()) return;
    _halfHeight = (_data.endTime - _data.startTime) * Speed() * 0.5f;
    _bodySize = 2.f * _halfHeight - 2.f * _offset;
    if (_middle) {
        _size = _middle->localScale();
        _size.y = _bodySize;
        _middle->SetLocalScale(_size);
    }
    if (_top) {
        _topPos = _top->localPosition();
        _topPos.y = _bodySize * 0.5f;
        _top->SetLocalPosition(_topPos);
    }
    if (_bottom) {
        _bottomPos = _bottom->localPosition();
        _bottomPos.y = -_bodySize * 0.5f;
        _bottom->SetLocalPosition(_bottomPos);
    }
}

bool GunBlockScript::InitBlockAni(bool isInit) {
    isInit = isInit || state != eBlockState::eCollider;
    if (isInit) {
        state = eBlockState::eInit;
        _colorAdvanced = false;  // the relive stepped the colour back; passing again re-advances it
        _cue.Clear();
        _chime.Clear();
    }
    return isInit;
}

float GunBlockScript::HitWindowEnd() const {
    return _data.time + (_halfHeight + SizeOffset()) / Speed();
}
float GunBlockScript::PerfectWindowEnd() const {
    return _data.time + _halfHeight / Speed();
}

int GunBlockScript::GetScoreLevel() const {
    GunGameScene* scene = _play.get();
    return ScoreLevelAt(scene ? scene->musicPlayTime : 0.f);
}

int GunBlockScript::ScoreLevelAt(float clock) const {
    if (clock <= PerfectWindowEnd()) return 2;
    if (clock <= HitWindowEnd()) return 1;
    return 0;
}

float GunBlockScript::HoldInterval(int bpm) {
    // A row without a tempo would make the hold interval infinite.
    return 60.f / (static_cast<float>(bpm > 0 ? bpm : 120) * 4.f);
}

void GunBlockScript::SoundingMoments(const NodeData& entry, int bpm, std::vector<double>& out) {
    if (entry.type != eBlockType::Long) {
        out.push_back(entry.time);
        return;
    }
    // As Tick scores a hold that is covered from its start: the start, then each sixteenth passed.
    const float interval = HoldInterval(bpm);
    out.push_back(entry.startTime);
    const float held = std::max(0.f, entry.endTime - entry.startTime);
    const int ticks = static_cast<int>(std::floor(held / interval + 1e-3f));
    for (int k = 1; k <= ticks; ++k)
        out.push_back(std::min(entry.startTime + static_cast<float>(k) * interval, entry.endTime));
}

// Hold scores are counted on the song's own sixteenth notes from the hold's start, not by adding
// up frame times: a sum of frames overshoots every interval by part of a frame, so a hold used to
// score more at 240 Hz than at 30. The small slack absorbs float noise on ticks that fall exactly
// on a frame or on the hold's end.
int GunBlockScript::HoldTickAt(float clock) const {
    const float held = std::max(0.f, clock - _data.startTime);
    return static_cast<int>(std::floor(held / _timeTimer + 1e-3f));
}

int GunBlockScript::HoldTicks() const {
    return HoldTickAt(_data.endTime);
}

// The coming hit of this block: its moment, a hold's start, or the hold's next sixteenth.
void GunBlockScript::PlanSound() {
    auto* gun = GunPlayerScript::instance.get();
    GunGameScene* scene = _play.get();
    if (!gun || !scene || state == eBlockState::eMiss) return;
    double moment = _data.time;
    double last = HitWindowEnd();
    if (isLong()) {
        last = _data.endTime;
        moment = _data.startTime;
        if (state == eBlockState::eCollider) {
            if (_holdTick >= HoldTicks()) return;
            moment = std::min(_data.startTime + static_cast<float>(_holdTick + 1) * _timeTimer, _data.endTime);
        }
    } else if (state != eBlockState::eInit) {
        return;
    }
    const bool foreseen = moment <= last && gun->IsInSize(_posX, _halfWidth);
    _cue.Use(gun->shotPath(), 0.7f);
    _cue.Plan(moment, foreseen);
    if (_data.type == eBlockType::Key && !scene->mIsGetKey) {
        _chime.Use(GunAudioScript::SoundEffPath + "star1", 1);
        _chime.Plan(moment, foreseen);
    }
}

void GunBlockScript::Tick() {
    GunGameScene* scene = _play.get();
    auto* gun = GunPlayerScript::instance.get();
    if (!scene || !gun) return;
    PlanSound();
    const double clock = scene->clock();
    // The aim positions that cover this block (GunPlayerScript::IsInSize, turned round).
    const float reach = gun->mSizeOffset + _halfWidth;
    const float lo = _posX - reach, hi = _posX + reach;
    // The miss rule of a long block looks at the state the frame began with: a hold the aim first
    // reaches on its very end scores once and misses once, and touching an already missed long
    // block scores once more without a second miss (it is released on the next frame).
    const eBlockState begun = state;

    if (begun == eBlockState::eCollider && isLong()) {
        TickHeld(clock, lo, hi);
        return;
    } else if (isLong()) {
        if (begun == eBlockState::eMiss) {
            if (clock >= _data.startTime && gun->IsInSize(_posX, _halfWidth)) ColliderBlock();
        } else if (clock >= _data.startTime) {
            // The hold begins when the aim first came over it.
            const auto on = scene->aimTrack().FirstWithin(_data.startTime, std::min<double>(clock, _data.endTime), lo, hi);
            if (on) {
                ScoreHit(static_cast<float>(*on));
                _heldUntil = *on;
            }
        }
        if (clock >= _data.endTime && begun != eBlockState::eMiss) MissBlock();
    } else {
        TickTap(clock, lo, hi);
        if (!GunGameScene::instance || scene->gameState != GunGameScene::eGameState::Gaming) return;
        if (state == eBlockState::eCollider) return;  // hit and released
    }
    const float last = isLong() ? _data.endTime : _data.time;
    if (clock > last + 2.f && state != eBlockState::eCollider) Release();
}

void GunBlockScript::TickTap(double clock, float lo, float hi) {
    GunGameScene* scene = _play.get();
    if (_data.type == eBlockType::ChangeColor && clock >= _data.time && !_colorAdvanced) ApplyNextColor();
    if (state == eBlockState::eMiss || clock < _data.time) return;
    // Hit at the moment the aim was first over it within its window, as far as the clock has come.
    const double end = HitWindowEnd();
    if (const auto on = scene->aimTrack().FirstWithin(_data.time, std::min(clock, end), lo, hi)) {
        ScoreHit(static_cast<float>(*on));
        return;  // released
    }
    if (clock > end) MissBlock();
}

// A hold under way scores every sixteenth the aim stayed on it for, however the frames fell
// around them, each at its own moment, up to the one on the hold's end; it ends when the aim
// left it or the hold is over.
void GunBlockScript::TickHeld(double clock, float lo, float hi) {
    GunGameScene* scene = _play.get();
    if (clock < _data.startTime) {
        Release();
        return;
    }
    const double until = std::min<double>(clock, _data.endTime);
    const auto left = scene->aimTrack().FirstOutside(_heldUntil, until, lo, hi);
    const double held = left ? *left : until;
    // A sixteenth on the very moment the aim left still counts as held.
    const int due = HoldTickAt(static_cast<float>(held));
    while (_holdTick < due) {
        ++_holdTick;
        ScoreHit(std::min(_data.startTime + static_cast<float>(_holdTick) * _timeTimer, _data.endTime));
    }
    _heldUntil = held;
    if (clock > _data.endTime) {
        Release();
        return;
    }
    if (left) {
        AttachHitEffect();
        Release();
    }
}

void GunBlockScript::ApplyNextColor() {
    // Once per pass of the block: advancing on every frame until it is hit would run through the
    // whole palette in a few frames and leave a colour that depends on the frame rate.
    _colorAdvanced = true;
    GunGameScene* scene = _play.get();
    scene->PlayColorEffect(_data.time);
    GunMaterialColorManager::SetColor(scene->GetNextColor());
}

void GunBlockScript::ColliderBlock() {
    GunGameScene* scene = _play.get();
    const float moment = scene ? scene->musicPlayTime : 0.f;
    if (isLong() && state != eBlockState::eCollider) _heldUntil = moment;
    ScoreHit(moment);
}

void GunBlockScript::ScoreHit(float moment) {
    // The hold begins here: later scores count the sixteenths from this moment on.
    if (isLong() && state != eBlockState::eCollider) _holdTick = HoldTickAt(std::min(moment, _data.endTime));
    if (auto* platform = GunPlatformUtil::getInstance()) platform->vibrate(0);
    GunGameScene* scene = _play.get();
    if (scene) scene->AddGold(ScoreLevelAt(moment));
    state = eBlockState::eCollider;
    // Placed on this moment already, the shot is in the mixed stream; otherwise it sounds now.
    const bool sounded = _cue.Take(moment);
    const bool chimed = _chime.Take(moment);
    if (auto* hud = GunGameUILayer::s_instance.get()) hud->ColiderBlock();
    if (auto* gun = GunPlayerScript::instance.get()) gun->ColiderBlock(sounded);
    if (scene) scene->ColiderBlock(_data.type);
    AttachHitEffect();
    if (isLong()) return;
    auto* hud = GunGameUILayer::s_instance.get();
    if (_data.type == eBlockType::Key) {
        if (hud) hud->AddKey(chimed);
    } else if (_data.type == eBlockType::Star) {
        const int stars = scene ? ++scene->session.GetGameStarCnt : 0;
        if (hud) {
            hud->GetStar(stars);
            hud->ShowStarEffect(transform()->position());
        }
    }
    Release();
}

void GunBlockScript::MissBlock() {
    state = eBlockState::eMiss;
    if (_data.type == eBlockType::Gold || _data.type == eBlockType::Key) return;
    auto* hud = GunGameUILayer::s_instance.get();
    GunGameScene* scene = _play.get();
    if (hud) hud->miss();
    if (scene) {
        scene->MissBlock();
        scene->comboCount = 0;
    }
    if (hud) hud->LoseHp(_data.time);
}

void GunBlockScript::AttachHitEffect() {
    auto* gun = GunPlayerScript::instance.get();
    engine::GameObject* fx = PoolManager::CreatePref("target_hit", "Prefabs/Effect");
    if (!fx || !gun) return;
    fx->transform()->SetParent(gun->transform(), false);
    fx->transform()->SetLocalPosition(gun->GetLocalPos());
    _effect = engine::Ref<engine::GameObject>(fx);
    _effectLst.push_back(_effect);
}

void GunBlockScript::Release() {
    // A sound placed for a hit that did not come is withdrawn while the mixer has not reached it.
    _cue.Clear();
    _chime.Clear();
    GunGameScene* scene = _play.get();
    if (scene) scene->ReleaseBlcok(this);
    if (auto* pool = PoolManager::FindPool(_poolName))
        pool->Release(gameObject());
    else
        PoolManager::Release(gameObject());
    for (auto& fx : _effectLst) {
        if (!fx) continue;
        if (scene)
            scene->ReturnLater(fx.get(), 1.f);
        else
            PoolManager::Release(fx.get());
    }
    _effectLst.clear();
}
