// The back key of a desktop player (escape, the mouse's back button): the topmost pop-up or
// screen that takes it uses it (closes, goes back a screen, pauses a play); a typed search gives
// up the keyboard first; with nothing left to close, the player is asked before the game quits.
// Static; the app routes the key here. Main thread only.
#pragma once

class GunBackKey {
public:
    // Always true: the key is the game's (quitting goes through the confirmation).
    static bool Back();
};
