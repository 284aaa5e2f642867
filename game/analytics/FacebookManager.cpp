/*
 * Reports an app activation at once when the social SDK is already initialised, otherwise from its
 * initialisation callback, and sets the time scale to 0 or 1 as the SDK covers or uncovers the
 * game.
 */
#include "game/analytics/FacebookManager.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/analytics/AnalyticsServices.h"

ENGINE_COMPONENT(FacebookManager);

void FacebookManager::Awake() {
    auto& sdk = AnalyticsServices::Social();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
        return;
    }
    sdk.Init(
        [](bool ok) {
            if (ok) {
                AnalyticsServices::Social().ActivateApp();
            } else {
                engine::Log::Warning("Failed to Initialize the Facebook SDK");
            }
        },
        [](bool isGameShown) { engine::Time::SetTimeScale(isGameShown ? 1.f : 0.f); });
}
