// Prints one JSON result line per finished or abandoned play on stdout, for headless runs and the
// end-to-end test: {"event":"result","song":…,"stars":…,"gold":…,"diamonds":…,"key":…,
// "perfect":…,"good":…,"miss":…,"relives":…,"finished":true|false}, with "watched":true after a
// watched replay and "practice":true after practice. Off unless enabled. Main
// thread only.
#pragma once
#include <functional>
#include <string>

#include "game/play/GunGameScene.h"

class PlayReport {
public:
    static void Enable(bool enabled);
    static bool enabled();
    // Where lines go; stdout unless a test replaces it.
    static void SetSink(std::function<void(const std::string&)> sink);
    // Called by the session when a play closes, abandoned or played to its end.
    static void OnPlayClosed(const GunGameScene::PlayTotals& totals);
    static std::string Line(const GunGameScene::PlayTotals& totals);
};
