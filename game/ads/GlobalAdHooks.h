// Connects the game's global ad entries (GunGlobalFunc's rewarded-ad request, banner,
// interstitial and native calls) to the ad facade and the native ad bridge. The facade installs
// it when it wakes; with no facade in the scene the entries still answer (a rewarded request is
// granted at once). Main thread only.
#pragma once

void InstallGlobalAdHooks();
