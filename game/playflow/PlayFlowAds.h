// Connects the rewarded-ad entry and the play screens' banner, interstitial and native calls to
// the ad facade and the native ad bridge. Called once by whoever starts the app; until then (and
// whenever no facade is in the scene) rewarded requests are granted at once. Main thread only.
#pragma once

void UseAdsForPlayFlow();
