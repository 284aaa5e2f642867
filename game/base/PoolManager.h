// Object pools keyed by template name, so blocks, labels and effects are reused during play
// instead of created and destroyed. Objects taken from a pool carry the pool's name; Release of an
// object whose name has no pool destroys it. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "game/base/GunPoolGameObjectUtil.h"

class PoolManager {
public:
    static void PoolExpansion(const std::string& prefName, int count, float expansionTime,
                              const std::string& prefPath);
    // Expands the pool of `prefName` until it holds `count` idle objects (none when it does).
    static void FillTo(const std::string& prefName, int count, float expansionTime,
                       const std::string& prefPath);
    static engine::GameObject* CreatePref(const std::string& prefName, const std::string& prefPath);
    static engine::GameObject* CreatePref(const std::shared_ptr<const engine::Template>& prefObj);
    static void Release(engine::GameObject* obj);
    // Clears every pool, last registered first, and forgets them all.
    static void Clear();

    // The parent of every idle pooled object; created on first use and kept across scenes.
    static engine::Transform* PoolRoot();
    static GunPoolGameObjectUtil* FindPool(const std::string& prefName);
    // Objects the pools have built from their templates since the process began (Clear does not
    // lower it): a play that is set up well builds none once it runs.
    static size_t ObjectsBuilt() { return _objectsBuilt; }

private:
    static GunPoolGameObjectUtil& GetOrCreate(const std::string& prefName, const std::string& prefPath);
    static inline std::vector<std::pair<std::string, std::unique_ptr<GunPoolGameObjectUtil>>> _poolUtils;
    static inline engine::Ref<engine::Transform> mPoolRoot;
    static inline size_t _objectsBuilt = 0;
    friend class GunPoolGameObjectUtil;
};
