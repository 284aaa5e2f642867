// One song of the song table: title, artist, difficulty, unlock rule, beat map, speed, hearts,
// preview window, diamonds and tempo. Also the item of the song list view.
// A value owned by its table for the process; callers get const pointers. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "game/table/ITableItem.h"
#include "game/table/TableField.h"

class SongData : public ITableItem {
public:
    int32_t id = 0;
    std::string name;
    std::string singer;
    int32_t difficluty = 0;
    int32_t unlockType = 0;
    int32_t unlockNum = 0;
    int32_t isLocal = 0;
    int32_t tag = 0;
    std::string configNote;
    float speed = 0.0f;
    int32_t hp = 0;
    float mp3_start = 0.0f;
    float mp3_end = 0.0f;
    int32_t diamond = 0;
    int32_t bpm = 0;
    // Not a table column: the player's own songs are brought to the game's loudness by it, a
    // factor under the music volume. Shipped songs are made at that loudness.
    float musicGain = 1.0f;

    int32_t Key() const override { return id; }

    // Ascending id; any record orders after a missing one.
    int CompareTo(const SongData* other) const;
    static const TableFields<SongData>& Fields();
};
