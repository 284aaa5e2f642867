/*
 * Binds the song table's header names to SongData members and orders songs by id. The column list
 * is built on the first call and shared by later ones.
 */
#include "game/table/SongData.h"

const TableFields<SongData>& SongData::Fields() {
    static const TableFields<SongData> fields = {
        {"id", &SongData::id},
        {"name", &SongData::name},
        {"singer", &SongData::singer},
        {"difficluty", &SongData::difficluty},
        {"unlockType", &SongData::unlockType},
        {"unlockNum", &SongData::unlockNum},
        {"isLocal", &SongData::isLocal},
        {"tag", &SongData::tag},
        {"configNote", &SongData::configNote},
        {"speed", &SongData::speed},
        {"hp", &SongData::hp},
        {"mp3_start", &SongData::mp3_start},
        {"mp3_end", &SongData::mp3_end},
        {"diamond", &SongData::diamond},
        {"bpm", &SongData::bpm},
    };
    return fields;
}

// Compares instead of subtracting, so ids far apart cannot overflow: 1008 against 2 gives 1.
int SongData::CompareTo(const SongData* other) const {
    if (!other) return 1;
    return id < other->id ? -1 : (id > other->id ? 1 : 0);
}
