// Weak fallbacks for the play entry points, so the screens link and boot in a build that has no
// play flow yet: entering a song says so in the log and stays put, a rewarded-ad request is
// answered "not rewarded" (the screens then show "Ads not ready"). The play flow's own
// definitions replace these at link time.
#include "engine/core/Log.h"
#include "game/ads/IAdRewarded.h"
#include "game/data/GunGameData.h"
#include "game/platform/GunGlobalFunc.h"

__attribute__((weak)) void GunGlobalFunc::EnterGame(int songId, const std::string& from) {
    GunGameData::LastSongPlayId(songId);
    engine::Log::Warning("EnterGame(" + std::to_string(songId) + ", " + from + "): no play flow in this build");
}

__attribute__((weak)) void GunGlobalFunc::ShowRewardAd(AdType type, IAdRewarded* source) {
    engine::Log::Info("AdManager ShowRewardAd ");
    if (source) source->OnAdRewarded(false, type);
}
