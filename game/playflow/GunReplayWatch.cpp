/*
 * Turns a replay, given directly or as a file, into a running play. WatchFile decodes the file and
 * hands the result to Watch, which checks the song, parks the replay in GunGameScene::pendingWatch
 * and then calls EnterGame. Refusals share one helper, so log, tip, last failure and the caller's
 * reason agree. A load-time initializer also hooks the best-run variant into GunGlobalFunc.
 */
#include "game/playflow/GunReplayWatch.h"

#include "engine/core/Log.h"
#include "game/base/GunGlobalFunc.h"
#include "game/language/GunLanguagesTable.h"
#include "game/play/GunGameScene.h"
#include "game/playflow/GameLoadLayer.h"
#include "game/replay/GunReplay.h"
#include "game/replay/GunReplayStore.h"
#include "game/table/GunSongTable.h"
#include "game/table/SongData.h"
#include "game/ui/GunTipWindow.h"

namespace {

bool Refuse(const std::string& reason, const char* tipKey, std::string* why) {
    engine::Log::Warning("replay: " + reason);
    GameLoadLayer::s_lastFailure = "the replay cannot be watched: " + reason;
    GunTipWindow::Show(GunLanguagesTable::Instance()->Name(tipKey));
    if (why) *why = reason;
    return false;
}

}  // namespace

bool GunReplayWatch::Watch(std::shared_ptr<const GunReplay> replay, std::string* why) {
    if (!replay) return Refuse("no replay", "replay_unreadable", why);
    // A busy game is reported through why alone: going through Refuse would show a tip and
    // overwrite s_lastFailure while another play is in progress.
    if (GameLoadLayer::s_instance || GunGameScene::instance) {
        if (why) *why = "a play is loading or running";
        return false;
    }
    const SongData* song = GunSongTable::Instance()->GetDataBySongId(replay->songId);
    const std::string name = song ? song->name : std::string();
    // The entries argument is null because the beat map has not been read yet, so just the song's
    // presence and name are compared here.
    if (auto reason = WhyNotWatchable(*replay, song ? &name : nullptr, nullptr))
        return Refuse(*reason, "replay_outdated", why);
    // Must be set before EnterGame runs. The move empties the parameter, which is why the song id
    // is then read through pendingWatch.
    GunGameScene::pendingWatch = std::move(replay);
    GunGlobalFunc::EnterGame(GunGameScene::pendingWatch->songId, "replay_watch");
    // A refused entry leaves nothing pending for a later play.
    if (!GameLoadLayer::s_instance) {
        GunGameScene::pendingWatch = nullptr;
        if (why) *why = "the song could not be entered";
        return false;
    }
    return true;
}

namespace {
bool WatchBestOf(int songId) {
    const std::filesystem::path file = GunReplayStore::BestFile(songId);
    // HasRoot is tested first, since without a root BestFile gives a bare relative path that must
    // not be opened.
    return GunReplayStore::HasRoot() && GunReplayWatch::WatchFile(file);
}
// Installed when this library loads, as EnterGame's flow is.
const bool kWatchInstalled = (GunGlobalFunc::watchBestFlow = &WatchBestOf, true);
}  // namespace

bool GunReplayWatch::WatchFile(const std::filesystem::path& file, std::string* why) {
    std::string error;
    auto replay = GunReplay::Load(file, &error);
    if (!replay) return Refuse(file.string() + ": " + error, "replay_unreadable", why);
    return Watch(std::make_shared<const GunReplay>(std::move(*replay)), why);
}
