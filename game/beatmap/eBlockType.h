// The kinds of beat-map entry and the judgement states of a block on the road. Plain values;
// any thread.
#pragma once
#include <cstdint>

// Value 0 is unused; any value outside 1..7 is spawned and judged as Normal.
enum class eBlockType : int32_t {
    Normal = 1,
    Short = 2,
    Long = 3,
    ChangeColor = 4,
    Star = 5,
    Gold = 6,
    Key = 7
};

enum class eBlockState : int32_t { eInit = 0, eCollider = 1, eMiss = 2 };
