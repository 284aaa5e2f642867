// What the game needs plugged in before its first scene, the same for the app and for the
// whole-game tests: song audio decoded from MP3, songs loaded through the resource facade, the
// reward pop-ups and tutorial hints wired into the merge board, the skin panel and the book, and
// the tips that tell the player what became of their saved progress. Called once the settings
// store is open and before the first scene loads; Uninstall undoes it before the store closes
// (the app's exit, a test's tear-down). Static; main thread only.
#pragma once

class GunStartupWiring {
public:
    static void Install();
    static void Uninstall();
};
