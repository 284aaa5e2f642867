// The player's progress in one song (unlocked, best stars, best score), stored as the text
// "id_isUnlock_starNum_bestScore" under the song id. Created on every read, owned by the caller.
// Main thread only.
#pragma once
#include <cstdint>

class LocalSongData {
public:
    LocalSongData(int32_t _id, int32_t _isUnlock, int32_t _starNum, int32_t _bestScore)
        : id(_id), isUnlock(_isUnlock), starNum(_starNum), bestScore(_bestScore) {}

    int32_t id = 0;
    int32_t isUnlock = 0;  // 1 = the song may be played
    int32_t starNum = 0;   // best stars, 0..3
    int32_t bestScore = 0;
};
