/*
 * Small stateless helpers shared by the screens. The link functions build their addresses from the
 * current build settings and do nothing when a needed setting is absent, the date test works on
 * calendar days, and PassEvent forwards a pointer event to the objects beneath a given one.
 */
#include "game/platform/GunGlobalFunc.h"

#include "engine/platform/BuildSettings.h"
#include "engine/platform/OpenUrl.h"
#include "engine/text/Format.h"
#include "engine/ui/EventSystem.h"
#include "game/ads/IAdRewarded.h"

std::string GunGlobalFunc::DifficultToString(int difficult) {
    switch (difficult) {
        case 1: return "EASY";
        case 2: return "NORMAL";
        case 3: return "HARD";
        default: return "";
    }
}

std::string GunGlobalFunc::GetDiamondSprite(int cnt) {
    if (cnt <= 100) return "icn_zs1";
    if (cnt <= 500) return "icn_zs2";
    return "icn_zs3";
}

std::string GunGlobalFunc::GetAppUrl() {
    // An empty result means the listing cannot be built; RateUs relies on this to open nothing.
    if (!engine::BuildSettings::HasCurrent()) return "";
    const auto& s = engine::BuildSettings::Current();
    if (s.storeHost.empty() || s.packageId.empty()) return "";
    return s.storeHost + engine::text::Format("/store/apps/details?id={0}", s.packageId);
}

void GunGlobalFunc::RateUs() {
    std::string url = GetAppUrl();
    if (!url.empty()) engine::platform::OpenUrl(url);
}

static void OpenPublisherPage(const char* path) {
    if (!engine::BuildSettings::HasCurrent()) return;
    const std::string& site = engine::BuildSettings::Current().publisherSite;
    if (!site.empty()) engine::platform::OpenUrl(site + path);
}

void GunGlobalFunc::Privacy() { OpenPublisherPage("/privacy"); }
void GunGlobalFunc::TermOfService() { OpenPublisherPage("/terms"); }

bool GunGlobalFunc::IsNewerDay(engine::DateTime time0, engine::DateTime time1) {
    // The date part decides: 00:01 against 23:59 of the day before is newer after two minutes,
    // while 23:59 against 00:01 of the same day is not.
    return time0 > time1 && time0.Date() > time1.Date();
}

void GunGlobalFunc::OnAdDidCallback(AdType type, IAdRewarded* source) {
    if (source) source->OnAdRewarded(true, type);
}

void GunGlobalFunc::PassEvent(engine::PointerEventData& data, engine::PointerHandler kind, engine::GameObject* obj) {
    std::vector<engine::RaycastResult> hits;
    engine::EventSystem::current().RaycastAll(data, hits);
    // Targets are collected as references before any handler runs, because a handler may destroy
    // an object later in the list; the check in the second loop then skips it.
    std::vector<engine::Ref<engine::GameObject>> targets;
    for (auto& h : hits) {
        if (h.gameObject != obj) targets.emplace_back(h.gameObject);
    }
    for (auto& t : targets) {
        if (t) engine::EventSystem::Execute(t.get(), data, kind);
    }
}
