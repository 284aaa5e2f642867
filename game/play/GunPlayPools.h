// How many objects of each pool one play can have out at the same time, worked out from its beat
// map, so the song-loading screen fills the pools before the play starts and none of them has to
// build an object from its template during the play. Every pool also gets at least the fixed
// pre-fill a play always had. Plain functions over the beat map; FillPools touches the pools and
// is main thread only.
#pragma once
#include <string>
#include <vector>

#include "game/beatmap/NodeData.h"

struct GunPoolFill {
    std::string name;  // template name, the pool's key
    const char* path;  // template folder
    int count;         // idle objects the pool should hold before the play
    float expansionTime;
};

class GunPlayPools {
public:
    // The pools a play of `entries` takes from: blocks, pickups, hit effects and labels.
    // `diamonds` is the song's promised diamond pickups, `bpm` its tempo (long blocks score and
    // flash on every sixteenth while held).
    static std::vector<GunPoolFill> Plan(const std::vector<NodeData>& entries, int diamonds, int bpm);
    // Tops every pool up to its count (pools that already hold as many are left alone).
    static void FillPools(const std::vector<GunPoolFill>& fills);
    // The fixed pre-fill every play gets, whatever its beat map.
    static std::vector<GunPoolFill> Base();
    // The template (and pool) a block of this type is made from, in "Prefabs/Games".
    static const char* BlockTemplate(eBlockType type);
};
