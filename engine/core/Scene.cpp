/*
 * Looks up a scene's roots by name and walks its object trees parents first, keeping the count
 * that Scene::Walking() reads.
 */
#include "engine/core/Scene.h"

namespace engine {

Scene::~Scene() = default;

GameObject* Scene::FindRoot(std::string_view name, bool includeInactive) const {
    for (auto& r : roots_) {
        if (r->name() == name && (includeInactive || r->activeInHierarchy())) return r.get();
    }
    return nullptr;
}

static void Visit(GameObject& g, const std::function<void(GameObject&)>& fn, bool includeInactive) {
    if (!includeInactive && !g.activeInHierarchy()) return;
    fn(g);
    for (int i = 0; i < g.childCount(); ++i) Visit(*g.child(i), fn, includeInactive);
}

void Scene::ForEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) const {
    ++walks_;
    // The destructor lowers the count even if `fn` throws, so Walking() cannot stay true
    // afterwards.
    struct End {
        ~End() { --walks_; }
    } end;
    for (size_t i = 0; i < roots_.size(); ++i) Visit(*roots_[i], fn, includeInactive);
}

}  // namespace engine
