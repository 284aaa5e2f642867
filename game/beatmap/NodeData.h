// One beat-map entry as the play uses it: when it reaches the gun, where across the road, and for
// long entries the hold's start and end. A plain value copied into blocks; any thread.
#pragma once
#include <cstdint>

#include "game/beatmap/eBlockType.h"

struct NodeData {
    int32_t index = 0;
    eBlockType type = eBlockType::Normal;
    float time = 0;  // judgement moment; the middle of the hold for Long
    float posX = 0;  // 0 left road edge .. 1 right road edge
    float startTime = 0;
    float endTime = 0;
};
