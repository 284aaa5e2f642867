/*
 * Keeps a queue of idle objects for each template name and hands them out again. Taking an object
 * removes it from the front, starts its GunPoolItem timer if it has one, and shows it; releasing
 * hides it, moves it under the shared root and appends it. The object's name is the only link back
 * to its pool. GunPoolItem closes the circle: its timer event calls PoolManager::Release.
 */
#include "game/base/PoolManager.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/StaticState.h"
#include "engine/text/Format.h"
#include "game/base/GunPoolItem.h"
#include "game/base/GunTimerUtil.h"

ENGINE_COMPONENT(GunPoolItem);

// ---- GunPoolGameObjectUtil ----------------------------------------------------------------

GunPoolGameObjectUtil::GunPoolGameObjectUtil(const std::string& prefName, const std::string& prefPath)
    : _prefName(prefName) {
    _pref = engine::Resources::LoadTemplate(engine::text::Format(_path, prefPath, prefName));
}

// A null template gives an empty name, and CreatePref then builds nothing.
GunPoolGameObjectUtil::GunPoolGameObjectUtil(std::shared_ptr<const engine::Template> prefObj)
    : _prefName(prefObj ? prefObj->name() : std::string()), _pref(std::move(prefObj)) {}

void GunPoolGameObjectUtil::PoolExpansion(int count, float expansionTime) {
    for (int i = 0; i < count; ++i) CreatePref(false, expansionTime);
}

void GunPoolGameObjectUtil::CreatePref(bool isShow, float expansionTime) {
    if (!_pref) return;
    engine::GameObject* obj = engine::Instantiate(*_pref, PoolManager::PoolRoot());
    if (!obj) return;
    ++PoolManager::_objectsBuilt;
    // PoolManager::Release finds the pool by this name, so it has to equal the key the pool is
    // registered under.
    obj->SetName(_prefName);
    if (expansionTime == 0) {
        obj->SetActive(isShow);
    } else {
        // The event fires after this call has returned, and the object may be destroyed by then,
        // so it holds a Ref and tests it.
        engine::Ref<engine::GameObject> ref(obj);
        GunTimerUtil::Instance()->AddTimeEvent(TimeEvent::Make(expansionTime, [ref, isShow] {
            if (ref) ref->SetActive(isShow);
        }));
    }
    _prefs.emplace_back(obj);
}

engine::GameObject* GunPoolGameObjectUtil::Create() {
    // Idle objects can be destroyed behind the pool's back (with a parent, say); skip those.
    auto firstAlive =
        std::find_if(_prefs.begin(), _prefs.end(), [](const auto& idle) { return idle.get() != nullptr; });
    // Drops dead entries only up to the first live one; those further back wait their turn. With
    // dead, A, dead, B in the queue, A is handed out and dead, B remain.
    _prefs.erase(_prefs.begin(), firstAlive);
    // An empty queue is refilled with one object. It stays empty when there is no template, and
    // the caller then gets null.
    if (_prefs.empty()) CreatePref(true, 0);
    if (_prefs.empty()) return nullptr;
    engine::GameObject* obj = _prefs.front().get();
    _prefs.erase(_prefs.begin());
    if (auto* item = obj->GetComponent<GunPoolItem>()) item->StartTimer();
    obj->SetActive(true);
    return obj;
}

void GunPoolGameObjectUtil::Release(engine::GameObject* obj) {
    if (!obj) return;
    for (auto& idle : _prefs) {
        if (idle.get() == obj) return;  // already idle: never queued twice
    }
    obj->SetActive(false);
    // Leaves the parent it was used under, so destroying that parent no longer takes the idle
    // object along.
    obj->transform()->SetParent(PoolManager::PoolRoot(), false);
    _prefs.emplace_back(obj);
}

void GunPoolGameObjectUtil::Clear() {
    for (auto& idle : _prefs) {
        if (idle) engine::Destroy(idle.get());
    }
    _prefs.clear();
}

// ---- PoolManager --------------------------------------------------------------------------

engine::Transform* PoolManager::PoolRoot() {
    // The Ref turns empty if the root is destroyed, and the next call then makes a new one.
    if (!mPoolRoot) {
        engine::GameObject* root = engine::GameObject::Create("PoolRoot");
        engine::Engine::Instance().MarkPersistent(root);
        mPoolRoot = engine::Ref<engine::Transform>(root->transform());
    }
    return mPoolRoot.get();
}

// The pool is owned through a unique_ptr, so the returned pointer survives growth of the list, but
// not Clear.
GunPoolGameObjectUtil* PoolManager::FindPool(const std::string& prefName) {
    for (auto& [name, pool] : _poolUtils) {
        if (name == prefName) return pool.get();
    }
    return nullptr;
}

GunPoolGameObjectUtil& PoolManager::GetOrCreate(const std::string& prefName, const std::string& prefPath) {
    PoolRoot();
    // The path counts only when the pool is first made; a later call with another path gets the
    // existing pool.
    if (auto* p = FindPool(prefName)) return *p;
    _poolUtils.emplace_back(prefName, std::make_unique<GunPoolGameObjectUtil>(prefName, prefPath));
    return *_poolUtils.back().second;
}

void PoolManager::PoolExpansion(const std::string& prefName, int count, float expansionTime,
                                const std::string& prefPath) {
    GetOrCreate(prefName, prefPath).PoolExpansion(count, expansionTime);
}

void PoolManager::FillTo(const std::string& prefName, int count, float expansionTime,
                         const std::string& prefPath) {
    GunPoolGameObjectUtil& pool = GetOrCreate(prefName, prefPath);
    // The subtraction is signed: a count of 10 with 4 idle builds 6, and with 12 idle gives -2,
    // for which the expansion loop does not run.
    pool.PoolExpansion(count - static_cast<int>(pool.idleCount()), expansionTime);
}

engine::GameObject* PoolManager::CreatePref(const std::string& prefName, const std::string& prefPath) {
    return GetOrCreate(prefName, prefPath).Create();
}

engine::GameObject* PoolManager::CreatePref(const std::shared_ptr<const engine::Template>& prefObj) {
    if (!prefObj) return nullptr;
    PoolRoot();
    std::string name = prefObj->name();
    // Shares its key with pools loaded by path, so the first one registered under a name decides
    // which template is used.
    GunPoolGameObjectUtil* pool = FindPool(name);
    if (!pool) {
        _poolUtils.emplace_back(name, std::make_unique<GunPoolGameObjectUtil>(prefObj));
        pool = _poolUtils.back().second.get();
    }
    return pool->Create();
}

void PoolManager::Release(engine::GameObject* obj) {
    if (!obj) return;
    if (auto* pool = FindPool(obj->name()))
        pool->Release(obj);
    else
        engine::Destroy(obj);
}

void PoolManager::Clear() {
    // Reaches idle objects only. One still in use survives, and its later Release destroys it
    // unless a pool of that name exists again.
    for (auto it = _poolUtils.rbegin(); it != _poolUtils.rend(); ++it) it->second->Clear();
    _poolUtils.clear();
}

// ---- GunPoolItem --------------------------------------------------------------------------

void GunPoolItem::Configure(const engine::Props& props) {
    waitTime = props.Float("waitTime", waitTime);
}

// One event per item, made when the item is (while the pool fills) and rescheduled on every use:
// a hit effect costs no allocation.
void GunPoolItem::Awake() {
    MakeTimeEvent();
}

void GunPoolItem::MakeTimeEvent() {
    engine::Ref<engine::GameObject> self(gameObject());
    _timeEvent = TimeEvent::Make(waitTime, [self] {
        if (self) PoolManager::Release(self.get());
    });
}

void GunPoolItem::StartTimer() {
    auto* timers = GunTimerUtil::Instance();
    // A reused object must not be sent back by the timer of its previous use.
    if (_timeEvent) timers->RemoveTimeEvent(_timeEvent);
    if (!_timeEvent) MakeTimeEvent();
    // waitTime is public and may have changed since the event was made.
    _timeEvent->delay = waitTime;
    // The timer service counted this down to 0 on the last run, and AddTimeEvent ignores an event
    // that stands at 0.
    _timeEvent->times = 1;
    timers->AddTimeEvent(_timeEvent);
}

void GunPoolItem::OnDestroy() {
    // Exists is asked first because Instance would create a new timer service just to remove an
    // event from it.
    if (_timeEvent && GunTimerUtil::Exists()) GunTimerUtil::Instance()->RemoveTimeEvent(_timeEvent);
}

namespace {
[[maybe_unused]] const bool kPoolsReset = engine::OnStaticReset([] { PoolManager::Clear(); });
}  // namespace
