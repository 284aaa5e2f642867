// What the game needs plugged in before its first scene, the same for the app and for the
// whole-game tests: song audio decoded from MP3, songs loaded through the resource facade, and
// the reward pop-ups and tutorial hints wired into the merge board, the skin panel and the book.
// Called once before the first scene loads; Uninstall undoes it (a test's tear-down). Static;
// main thread only.
#pragma once

class GunStartupWiring {
public:
    static void Install();
    static void Uninstall();
};
