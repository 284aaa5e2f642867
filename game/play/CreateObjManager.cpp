#include "game/play/CreateObjManager.h"

#include "game/play/CreateObjScriptBase.h"

CreateObjManager& CreateObjManager::Instance() {
    static CreateObjManager manager;
    return manager;
}

void CreateObjManager::Prepare(const std::vector<int>& entryIndices) {
    // A pickup of an entry, and room for a second one reused from the pool before it is gone.
    for (int index : entryIndices) _createObjs[index].reserve(2);
}

void CreateObjManager::AddCreateObj(CreateObjScriptBase* createObj) {
    auto& group = _createObjs[createObj->GetData().index];
    std::erase_if(group, [](const engine::Ref<CreateObjScriptBase>& r) { return !r; });
    for (auto& r : group)
        if (r.get() == createObj) return;  // a pooled pickup reused for the same entry
    group.emplace_back(createObj);
}

void CreateObjManager::ColiderCreateObj(CreateObjScriptBase* createObj) {
    auto it = _createObjs.find(createObj->GetData().index);
    if (it == _createObjs.end()) return;
    for (auto& r : it->second) {
        if (r && r.get() != createObj) r->SetDisable();
    }
}

size_t CreateObjManager::GroupSize(int entryIndex) const {
    auto it = _createObjs.find(entryIndex);
    if (it == _createObjs.end()) return 0;
    size_t n = 0;
    for (auto& r : it->second) n += r ? 1 : 0;
    return n;
}
