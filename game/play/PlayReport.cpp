/*
 * Turns the totals of a closed play into one JSON line and hands it to the sink if one is set,
 * otherwise to stdout. The switch and the sink are shared by the whole process and keep their
 * values from play to play.
 */
#include "game/play/PlayReport.h"

#include <cstdio>

#include "engine/core/Log.h"

namespace {
bool g_enabled = false;
std::function<void(const std::string&)> g_sink;
}  // namespace

void PlayReport::Enable(bool enabled) {
    g_enabled = enabled;
}
bool PlayReport::enabled() {
    return g_enabled;
}
// An empty function brings stdout back, since OnPlayClosed() tests the sink before using it.
void PlayReport::SetSink(std::function<void(const std::string&)> sink) {
    g_sink = std::move(sink);
}

std::string PlayReport::Line(const GunGameScene::PlayTotals& t) {
    // Only numbers and booleans: nothing here needs JSON escaping.
    std::string s = "{\"event\":\"result\",\"song\":" + std::to_string(t.songId);
    s += ",\"stars\":" + std::to_string(t.stars);
    s += ",\"gold\":" + std::to_string(t.goldCount);
    s += ",\"diamonds\":" + std::to_string(t.diamondCount);
    s += ",\"key\":" + std::string(t.mIsGetKey ? "true" : "false");
    s += ",\"perfect\":" + std::to_string(t.perfect);
    s += ",\"good\":" + std::to_string(t.good);
    s += ",\"miss\":" + std::to_string(t.miss);
    s += ",\"relives\":" + std::to_string(t.relives);
    s += ",\"finished\":" + std::string(t.finished ? "true" : "false");
    // A watched replay says so; a play's line stays as it always was.
    if (t.watched) s += ",\"watched\":true";
    if (t.practice) s += ",\"practice\":true";
    s += "}";
    return s;
}

void PlayReport::OnPlayClosed(const GunGameScene::PlayTotals& totals) {
    if (!g_enabled) return;
    const std::string line = Line(totals);
    // The sink gets the line without the newline that stdout gets.
    if (g_sink) {
        g_sink(line);
        return;
    }
    std::fputs((line + "\n").c_str(), stdout);
    // Flushed so that a reader on a pipe gets the line at once, not when the buffer fills.
    std::fflush(stdout);
}
