/*
 * Connects the screens to ads, links, song starts and pointer events through replaceable hooks and
 * static state. A rewarded request first passes the debounce, then goes to a ready native ad, then
 * to the ad facade, and is granted at once if neither takes it. The native path parks the request
 * in `_type`-style statics until the "NativeClose" message arrives, and OnNativeAdDidCallback then
 * clears them and pays out.
 */
#include "game/base/GunGlobalFunc.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/messages/Messages.h"
#include "engine/platform/BuildSettings.h"
#include "engine/platform/OpenUrl.h"
#include "engine/text/Format.h"
#include "engine/ui/EventSystem.h"
#include "game/base/IAdRewarded.h"

std::string GunGlobalFunc::DifficultToString(int difficult) {
    switch (difficult) {
        case 1:
            return "EASY";
        case 2:
            return "NORMAL";
        case 3:
            return "HARD";
        default:
            return "";
    }
}

std::string GunGlobalFunc::GetDiamondSprite(int cnt) {
    // Zero and negative counts also take the smallest pile.
    if (cnt <= 100) return "icn_zs1";
    if (cnt <= 500) return "icn_zs2";
    return "icn_zs3";
}

std::string GunGlobalFunc::GetAppUrl() {
    if (!engine::BuildSettings::HasCurrent()) return "";
    const auto& s = engine::BuildSettings::Current();
    // Both parts are needed for a usable link; with either missing the result is empty and RateUs
    // opens nothing.
    if (s.storeHost.empty() || s.packageId.empty()) return "";
    return s.storeHost + engine::text::Format("/store/apps/details?id={0}", s.packageId);
}

void GunGlobalFunc::RateUs() {
    std::string url = GetAppUrl();
    if (!url.empty()) engine::platform::OpenUrl(url);
}

// The publisher's page when the build names a site; otherwise the copy the game ships beside its
// build settings ("legal/<name>.html"), which a desktop build always has.
static void OpenPublisherPage(const char* name) {
    if (!engine::BuildSettings::HasCurrent()) return;
    const engine::BuildSettings& settings = engine::BuildSettings::Current();
    if (!settings.publisherSite.empty()) {
        engine::platform::OpenUrl(settings.publisherSite + "/" + name);
        return;
    }
    std::error_code ec;
    const std::filesystem::path page =
        std::filesystem::absolute(std::filesystem::path(settings.origin()).parent_path() / "legal" /
                                      (std::string(name) + ".html"),
                                  ec);
    if (ec || !std::filesystem::is_regular_file(page, ec)) {
        engine::Log::Warning(std::string("no ") + name + " page: the build names no site and ships no " +
                             page.string());
        return;
    }
    engine::platform::OpenUrl("file://" + page.string());
}

void GunGlobalFunc::Privacy() {
    OpenPublisherPage("privacy");
}
void GunGlobalFunc::TermOfService() {
    OpenPublisherPage("terms");
}

bool GunGlobalFunc::IsNewerDay(engine::DateTime time0, engine::DateTime time1) {
    // Comparing dates drops the time of day: 00:05 against 23:55 the evening before is a newer day
    // after ten minutes, while 23:00 against 01:00 on the same date is not.
    return time0 > time1 && time0.Date() > time1.Date();
}

void GunGlobalFunc::OnAdDidCallback(AdType type, IAdRewarded* source) {
    if (source) source->OnAdRewarded(true, type);
}

namespace {
engine::Subscription s_nativeClose;
// The native ad can outlive the screen that asked for it (the player leaves while it shows); a
// screen is a component, so its liveness is checked before the reward reaches it.
engine::Ref<engine::Component> s_sourceAlive;
// Separates a source that never was a component from one that has been destroyed, since the
// reference is empty in both cases.
bool s_sourceIsComponent = false;
}  // namespace

void GunGlobalFunc::EnterGame(int songId, const std::string& _from) {
    if (enterGameFlow) enterGameFlow(songId, _from);
}

void GunGlobalFunc::ShowRewardAd(AdType type, IAdRewarded* source) {
    engine::Log::Debug("AdManager ShowRewardAd ");
    // A dropped request returns before the time stamp is set, so repeated taps do not lengthen the
    // wait.
    if (DebounceWait(adsTime) > 0) return;
    adsTime = engine::Clock::Now();
    const std::string placement = "rewardNative_" + std::string(AdTypeName(type));
    if (adHooks.isNativeReady && adHooks.showNative && adHooks.isNativeReady(placement)) {
        _adType = type;
        _source = source;
        // Null when the source is not a component; such a source gets no liveness check on close.
        auto* component = dynamic_cast<engine::Component*>(source);
        s_sourceIsComponent = component != nullptr;
        s_sourceAlive = engine::Ref<engine::Component>(component);
        adHooks.showNative(placement);
        s_nativeClose = engine::Messages::Subscribe("NativeClose", &GunGlobalFunc::OnNativeAdDidCallback);
        return;
    }
    // True means the facade has taken over answering the source. Falling through after that would
    // grant the reward a second time.
    if (adHooks.showRewardAds && adHooks.showRewardAds(type, source)) return;
    OnAdDidCallback(type, source);
}

double GunGlobalFunc::DebounceWait(engine::DateTime last) {
    const double since = engine::Clock::Now().SecondsSince(last);
    // One second after the last request gives 2.0. At exactly 3.0 s the request is still refused,
    // so the floor of 0.001 keeps the result above zero; 0 is returned only when a request would
    // pass.
    return since > 3.0 ? 0.0 : std::max(3.0 - since, 1e-3);
}

double GunGlobalFunc::RewardAdWait() {
    const double facade = adHooks.rewardAdsWait ? adHooks.rewardAdsWait() : 0.0;
    // Both debounces must have run out, so the longer one counts: 1.2 s here and 2.5 s in the
    // facade give 2.5.
    return std::max(DebounceWait(adsTime), facade);
}

void GunGlobalFunc::ShowBanner() {
    if (adHooks.showBanner) adHooks.showBanner();
}

void GunGlobalFunc::HideBanner() {
    if (adHooks.hideBanner) adHooks.hideBanner();
}

void GunGlobalFunc::ShowInterstitialVideo(AdType type, const std::string& nativeTag) {
    if (adHooks.showInterstitialVideo) adHooks.showInterstitialVideo(type, nativeTag);
}

bool GunGlobalFunc::ShowNativeIfReady(const std::string& placement) {
    if (!adHooks.isNativeReady || !adHooks.showNative || !adHooks.isNativeReady(placement)) return false;
    adHooks.showNative(placement);
    return true;
}

void GunGlobalFunc::OnNativeAdDidCallback(const engine::Message&) {
    // The pending request is copied out and cleared before the reward is delivered, so a new
    // request made from inside OnAdRewarded is not wiped afterwards.
    IAdRewarded* source = _source;
    const bool gone = s_sourceIsComponent && !s_sourceAlive;
    _source = nullptr;
    s_sourceAlive.reset();
    s_nativeClose.Reset();
    if (gone) {
        engine::Log::Debug("AdManager native reward dropped: its screen is gone");
        return;
    }
    if (source) source->OnAdRewarded(true, _adType);
}

void GunGlobalFunc::PassEvent(engine::PointerEventData& data, engine::PointerHandler kind,
                              engine::GameObject* obj) {
    std::vector<engine::RaycastResult> hits;
    engine::EventSystem::current().RaycastAll(data, hits);
    // Targets are collected as references before any handler runs, because a handler may destroy
    // an object further down the list; the check in the second loop skips those.
    std::vector<engine::Ref<engine::GameObject>> targets;
    for (auto& h : hits) {
        if (h.gameObject != obj) targets.emplace_back(h.gameObject);
    }
    for (auto& t : targets) {
        if (t) engine::EventSystem::Execute(t.get(), data, kind);
    }
}

namespace {
// The constant exists so that the reset handler is registered during static initialisation. After
// a reset the hooks are empty, and rewarded requests are granted directly until hooks are
// installed again.
[[maybe_unused]] const bool kAdStateReset = engine::OnStaticReset([] {
    GunGlobalFunc::adHooks = {};
    GunGlobalFunc::_adType = AdType::FreeRevive;
    GunGlobalFunc::_source = nullptr;
});
}  // namespace
