// Loads a song's note file into the one reused list of entries the play consumes, and keeps the
// song's travel speed (world units per second) for the whole play. A process-wide singleton;
// main thread only; the load completes on a later frame.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/base/Singleton.h"
#include "game/beatmap/NodeData.h"

class GunNodeTable : public Singleton<GunNodeTable> {
public:
    // `nodes` is &list on success and null on failure; `error` is empty on success.
    using OnLoad = std::function<void(std::vector<NodeData>* nodes, const std::string& error)>;

    // The session keeps a pointer to this list as its queue and consumes it from the front; every
    // load empties and refills the same object, so a replay always starts from a full beat map.
    std::vector<NodeData> list;
    float speed = 3;

    // `config` is the song's configNote, with or without ".json". `onload` is called exactly once,
    // on a later frame. A failed load shows the tip "Songs not ready"; the caller decides where
    // the player goes next.
    void GetNodeData(const std::string& config, OnLoad onload);

    // The conversion of one raw row: Long rows are judged at the middle of their hold.
    static NodeData ToNodeData(const class NodeTableData& row);

private:
    friend class Singleton<GunNodeTable>;
    GunNodeTable() = default;
    int loadSerial_ = 0;  // an older load answering after a newer one started is ignored
};
