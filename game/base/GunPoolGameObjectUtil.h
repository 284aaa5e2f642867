// One object pool: idle clones of one template, handed out first in, first out. Idle objects sit
// inactive under the "PoolRoot" object. Owned by PoolManager. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"

class GunPoolGameObjectUtil {
public:
    // Loads the template at prefPath + "/" + prefName; a missing template makes an empty pool.
    GunPoolGameObjectUtil(const std::string& prefName, const std::string& prefPath);
    explicit GunPoolGameObjectUtil(std::shared_ptr<const engine::Template> prefObj);

    void PoolExpansion(int count, float expansionTime);
    // Adds one idle clone. With an expansion time the clone stays active (out of sight under the
    // pool root) that long before taking `isShow`, so effects play once before their first use.
    void CreatePref(bool isShow, float expansionTime);
    // An object for use, active; null when the template is missing.
    engine::GameObject* Create();
    void Release(engine::GameObject* obj);
    // Destroys every idle object; objects in use are left to their users.
    void Clear();

    const std::string& name() const { return _prefName; }
    size_t idleCount() const { return _prefs.size(); }
    // Idle objects, oldest first (to prepare them before a play).
    const std::vector<engine::Ref<engine::GameObject>>& idle() const { return _prefs; }

private:
    std::string _prefName;
    // Oldest first. A vector rather than a deque: it keeps the capacity the pool filled it to, so
    // taking and returning objects during play never allocates (a deque gives up and takes
    // blocks as its ends move).
    std::vector<engine::Ref<engine::GameObject>> _prefs;
    std::shared_ptr<const engine::Template> _pref;
    std::string _path = "{0}/{1}";
};
