// Groups the pickups created for one beat-map entry, so taking one greys out the others.
// A lazily created process-wide instance; main thread only.
#pragma once
#include <map>
#include <vector>

#include "engine/core/Object.h"

class CreateObjScriptBase;

class CreateObjManager {
public:
    static CreateObjManager& Instance();

    void AddCreateObj(CreateObjScriptBase* createObj);
    // Makes the groups of these entries now, before the play, so spawning their pickups does not.
    void Prepare(const std::vector<int>& entryIndices);
    void ColiderCreateObj(CreateObjScriptBase* createObj);
    // A new play starts with no groups (pickups of the last play went back to their pools).
    void Clear() { _createObjs.clear(); }
    size_t GroupSize(int entryIndex) const;

private:
    // Keyed by the entry's index: entries are copied into pickups, so identity is the index.
    std::map<int, std::vector<engine::Ref<CreateObjScriptBase>>> _createObjs;
};
