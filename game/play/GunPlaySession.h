// What one play shares with the screens over it and no profile keeps: its perfect and good hits,
// the stars taken, how far the song got (by its star milestones) and whether it played to its
// end. Each play (GunGameScene) owns one, fresh when the
// play starts; the play's blocks and HUD write it through their play, the relive offer and the
// pause screen are handed it when the play opens them (IPlayScreen), and the result screen reads
// the copy the play keeps once it closes (GunGameScene::lastPlay.session).
// Three values outlive a play and belong to the run of the game: the free relives of the
// tutorial, whether the next play replays the song just finished, and how far blocks spread
// across the road. Main thread only.
#pragma once
#include <cstdint>

struct GunPlaySession {
    int32_t PerfectCnt = 0;
    int32_t GoodCnt = 0;
    int32_t GetGameStarCnt = 0;
    float GameProcess = 0;  // 0..1
    bool GameEnd = false;   // the play reached its end (GameOver), not abandoned

    // Relives granted without an ad: 3 while the tutorial plays, used up by the relive offer,
    // cleared by the result once the tutorial is over.
    static inline int32_t FreeReliveCnt = 0;
    // Set by the result's replay button, read by the next play's start event, cleared by the
    // next result.
    static inline bool IsReplay = false;
    // The lateral spread of blocks and pickups around the road's middle (1: the whole road).
    static inline float DifficultyX = 1.0f;
};
