/*
 * Passes the game's load and show requests to the Android bridge and turns the SDK's events into
 * analytics, revenue reports and a paused game. ShowNative remembers the placement, and the
 * handlers attach it to the reports that follow. The click flag and last revenue in GunGameData
 * carry over from one ad to the next, so handlers report them first and update them afterwards.
 * Initialize has to come before LoadAds, or a load result could arrive with no handler in place.
 */
#include "game/ads/NativeAdManager.h"

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/messages/Messages.h"
#include "engine/text/Format.h"
#include "game/ads/AdsManager.h"
#include "game/ads/HouseNativeSdk.h"
#include "game/ads/SdkCallback.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/AnalyticHelper.h"
#include "game/analytics/Event_Adjust_Type.h"
#include "game/analytics/RevenueHelper.h"
#include "game/base/AndroidHost.h"
#include "game/data/GunGameData.h"

// The first two steps run on each call; subscribed_ guards only the handlers, which must be added
// once, or one ad could be counted and reported twice.
void NativeAdManager::Initialize() {
    HouseNativeSdkHost::InstallFromSettings();
    SdkCallback::Instance();
    if (subscribed_) return;
    subscribed_ = true;
    SdkCallback::OnAdLoadFaildEvent.Add(&OnLoadFailed);
    SdkCallback::OnAdLoadSuccessEvent.Add(&OnLoadSuccess);
    SdkCallback::OnAdRevenuePaidEvent.Add(&OnRevenue);
    SdkCallback::OnAdHideEvent.Add(&OnHide);
    SdkCallback::OnAdClickEvent.Add(&OnClick);
    SdkCallback::OnAdShowEvent.Add(&OnShow);
}

void NativeAdManager::LoadAds() {
    AndroidHost::InitAd();
}

// Each call sends an event, whether or not an ad is available, so ask once per chance to show an
// ad and do not poll. IsIntersReady gives the same answer without the event.
bool NativeAdManager::IsNativeReady(const std::string& showType) {
    AnalyticDataHelper::Track("ad_native_shouldshow", {{"type", showType}});
    return AndroidHost::IsAvailableInters();
}

// The name and the flag are set before the SDK is called, because its messages may arrive during
// the call and the handlers read the name. OnHide takes the flag back.
void NativeAdManager::ShowNative(const std::string& showType) {
    _showType = showType;
    AdsManager::pauseOnOther = true;
    AndroidHost::ShowSmartInters();
}

bool NativeAdManager::IsIntersReady() {
    return AndroidHost::IsAvailableInters();
}
// Leaves _showType and pauseOnOther as they are, unlike ShowNative.
void NativeAdManager::ShowSmartInters() {
    AndroidHost::ShowSmartInters();
}
bool NativeAdManager::IsInterstitialReady() {
    return AndroidHost::IsAvailableInterstitial();
}
void NativeAdManager::ShowInterstitial() {
    AndroidHost::ShowInterstitial();
}

namespace {
// Reads the stored values at the moment of the call, so a handler that changes them decides by its
// order whether the report has the old or the new ones.
AnalyticProps CommonProps(const std::string& instType, double revenue, const std::string& unitName) {
    return {{"type", NativeAdManager::_showType},
            {"adtype", instType},
            {"adrevenue", revenue},
            {"countAll", GunGameData::GetNativeCnt("")},
            {"isClick", GunGameData::LastNativeIsClick()},
            {"lastadrevenue", GunGameData::LastNativeRevenue()},
            {"unitID", unitName},
            {"countUniq", GunGameData::GetNativeCnt(unitName)}};
}
}  // namespace

void NativeAdManager::OnLoadFailed(const std::string&, double, const std::string&, const std::string&,
                                   const std::string&, const std::string&) {}

// Loads without a positive revenue are not reported. The click flag and last revenue sent here
// belong to earlier ads, as this one has not been shown yet.
void NativeAdManager::OnLoadSuccess(const std::string& instType, double revenue, const std::string&,
                                    const std::string& unitName, const std::string&, const std::string&) {
    if (revenue <= 0) return;
    AnalyticDataHelper::Track("ad_native_load_success", {{"adtype", instType},
                                                         {"adrevenue", revenue},
                                                         {"isClick", GunGameData::LastNativeIsClick()},
                                                         {"lastadrevenue", GunGameData::LastNativeRevenue()},
                                                         {"unitID", unitName}});
}

// Treated as the start of a new ad: the current click is forgotten and both counters go up before
// the revenue check, so an ad that pays nothing still counts. The event then includes this ad in
// countAll and countUniq.
void NativeAdManager::OnRevenue(const std::string& instType, double revenue, const std::string& network,
                                const std::string& unitName, const std::string& format,
                                const std::string& placement) {
    _isCurClick = false;
    GunGameData::NativeCntAdd("");
    GunGameData::NativeCntAdd(unitName);
    engine::Log::Debug(engine::text::Format("OnAdRevenuePaidEvent上报 价值:{0}", revenue));
    if (revenue <= 0) return;
    RevenueHelper::ReportNativeRevenue(revenue, network, unitName, format, placement);
    AnalyticDataHelper::Track("ad_impression", {{"adtype", instType},
                                                {"adrevenue", revenue},
                                                {"countAll", GunGameData::GetNativeCnt("")},
                                                {"isClick", GunGameData::LastNativeIsClick()},
                                                {"adNetwork", network},
                                                {"lastadrevenue", GunGameData::LastNativeRevenue()},
                                                {"unitID", unitName},
                                                {"countUniq", GunGameData::GetNativeCnt(unitName)},
                                                {"placement", _showType}});
    // Stored only after the event, so lastadrevenue there is the previous paid ad's. If 0.002 is
    // stored and this ad pays 0.003, the event carries 0.003 and 0.002, and the next one will see
    // 0.003. An ad with no revenue leaves the stored value alone.
    GunGameData::LastNativeRevenue(engine::text::Format("{0}", revenue));
}

// Undoes the pause of OnShow. Time runs again before "NativeClose" is posted, so listeners do not
// start from a frozen clock.
void NativeAdManager::OnHide(const std::string& instType, double revenue, const std::string&,
                             const std::string& unitName, const std::string&, const std::string&) {
    AnalyticDataHelper::Track("ad_native_hide", CommonProps(instType, revenue, unitName));
    engine::Time::SetTimeScale(1);
    engine::Messages::Post("NativeClose");
    AdsManager::pauseOnOther = false;
    // Settles the flag for the next ad. If ad 1 was clicked, ad 2 reports isClick 1; when ad 2
    // closes without a click, the flag drops to 0 and ad 3 reports 0. The hide event above went
    // out earlier and still has the old value.
    if (!_isCurClick) GunGameData::LastNativeIsClick(0);
}

// The event is sent before the flag is raised, so the first click on an ad reports the state left
// by the ad before it; a second click on the same ad reports 1.
void NativeAdManager::OnClick(const std::string& instType, double revenue, const std::string&,
                              const std::string& unitName, const std::string&, const std::string&) {
    AnalyticDataHelper::Track("ad_native_click", CommonProps(instType, revenue, unitName));
    _isCurClick = true;
    GunGameData::LastNativeIsClick(1);
}

// A time scale of 0 holds scaled game time until OnHide sets it back to 1.
void NativeAdManager::OnShow(const std::string& instType, double revenue, const std::string&,
                             const std::string& unitName, const std::string&, const std::string&) {
    AnalyticHelper::AdjustEvent(Event_Adjust_Type::native_show_success());
    AnalyticDataHelper::Track(EventName::ad_native_show_success, CommonProps(instType, revenue, unitName));
    engine::Time::SetTimeScale(0);
    engine::Log::Debug("[Native]AdShow");
}

// The SDK's events lose every subscriber with the static state, so the next start subscribes again.
const bool NativeAdManager::kStaticReset = engine::OnStaticReset([] {
    for (SdkCallback::Event* e : {&SdkCallback::OnAdLoadFaildEvent, &SdkCallback::OnAdLoadSuccessEvent,
                                  &SdkCallback::OnAdRevenuePaidEvent, &SdkCallback::OnAdHideEvent,
                                  &SdkCallback::OnAdClickEvent, &SdkCallback::OnAdShowEvent})
        e->Clear();
    // Has to go together with the clearing above: if it stayed true, the next Initialize would
    // return early and no handler would hear the SDK. The counters and last-ad values in
    // GunGameData are not touched here.
    subscribed_ = false;
    _showType.clear();
    _isCurClick = false;
});
