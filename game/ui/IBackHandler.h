// What takes the back key (escape, the mouse's back button): screens and pop-ups, and a house ad
// on screen. GunBackKey asks the topmost first. Main thread only.
#pragma once

class IBackHandler {
public:
    virtual ~IBackHandler() = default;
    // True when the key was used (or must not reach what lies below).
    virtual bool OnBack() = 0;
};
