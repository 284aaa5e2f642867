/*
 * Each native message is parsed as one JSON object, and its numeric "type" picks at most one of
 * six events to raise. The events are static, so subscriptions belong to the class and stay when
 * the component is destroyed. Fields of the component carry values from a revenue message over to
 * later hide and click messages. The shared instance is registered by whichever runs first, Awake
 * or Instance(), and OnDestroy releases it so that the next Instance() call looks again.
 */
#include "game/ads/SdkCallback.h"

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/ads/AdsManager.h"
#include "game/ads/MsgType.h"

ENGINE_COMPONENT(SdkCallback);

// Ids count up from 1 and are not reused: after Add, Add and Remove(1), the next Add returns 3, so
// a stale id cannot remove a newer handler.
int SdkEvent::Add(Handler handler) {
    handlers_.emplace_back(next_, std::move(handler));
    return next_++;
}

void SdkEvent::Remove(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void SdkEvent::Raise(const std::string& instType, double revenue, const std::string& network,
                     const std::string& unitName, const std::string& format,
                     const std::string& placement) const {
    // Changes made during a raise count from the next one: a handler removed meanwhile still runs
    // this time, and one added meanwhile does not.
    auto snapshot = handlers_;  // a handler may unsubscribe itself
    for (auto& [id, handler] : snapshot) {
        if (handler) handler(instType, revenue, network, unitName, format, placement);
    }
}

SdkCallback* SdkCallback::Instance() {
    if (!s_instance) {
        engine::GameObject* go = engine::GameObject::Find(AndroidHost::kSdkCallbackObject);
        SdkCallback* found = go ? go->GetComponent<SdkCallback>() : nullptr;
        if (!found) {
            go = engine::GameObject::Create(AndroidHost::kSdkCallbackObject);
            found = go->AddComponent<SdkCallback>();
            engine::Engine::Instance().MarkPersistent(go);
        }
        s_instance = engine::Ref<SdkCallback>(found);
    }
    return s_instance.get();
}

void SdkCallback::Awake() {
    if (!s_instance) s_instance = engine::Ref<SdkCallback>(this);
}

void SdkCallback::OnDestroy() {
    // A second component being destroyed must not unregister the one in use.
    if (s_instance.get() == this) s_instance.reset();
}

namespace {
std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// A number sent as text, such as "0.02", counts as absent and also gives -1.
double Number(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : -1.0;
}
}  // namespace

void SdkCallback::OnMsgCallback(const std::string& jsonData) {
    if (jsonData.empty()) return;
    engine::Log::Debug("SdkCallback Data" + jsonData);
    try {
        // The false argument makes malformed text come back as a discarded value, which fails
        // is_object, instead of throwing. Exceptions from handlers still end in the catch below,
        // and the handlers after the failing one are then skipped.
        nlohmann::json j = nlohmann::json::parse(jsonData, nullptr, false);
        if (!j.is_object()) return;
        double type = Number(j, "type");
        double revenue = Number(j, "revenue");
        std::string instType = Text(j, "instType");
        std::string adNetwork = Text(j, "adNetwork");
        std::string adUnitId = Text(j, "adUnitId");
        std::string displayName = Text(j, "displayName");
        std::string placement = Text(j, "placement");

        // Comparing as doubles avoids truncation: a type of 2.5 matches nothing instead of passing
        // for 2.
        auto is = [type](MsgType t) { return type == static_cast<double>(t); };
        auto raise = [](const Event& e, const std::string& a, double r, const std::string& n,
                        const std::string& u, const std::string& f, const std::string& p) {
            if (e.HasSubscribers()) e.Raise(a, r, n, u, f, p);
        };
        if (is(MsgType::AD_LOAD_FAIL)) {
            raise(OnAdLoadFaildEvent, instType, revenue, adNetwork, adUnitId, displayName, placement);
        } else if (is(MsgType::AD_LOAD_SUCCESS)) {
            // This hook runs for every load success, whatever instType says, and before the
            // event's handlers.
            if (AdsManager::onOpenLoadSucceed) AdsManager::onOpenLoadSucceed();
            raise(OnAdLoadSuccessEvent, instType, revenue, adNetwork, adUnitId, displayName, placement);
        } else if (is(MsgType::AD_REVENUE)) {
            raise(OnAdRevenuePaidEvent, instType, revenue, adNetwork, adUnitId, displayName, placement);
            // Stored after the raise, so handlers that read these fields during the event still
            // see the previous revenue message.
            _adtype = instType;
            _adNetwork = adNetwork;
            _adrevenue = revenue;
            _adUnitId = adUnitId;
            _adFormat = displayName;
        } else if (is(MsgType::AD_HIDE)) {
            // Only instType and placement come from this message. Before the first revenue message
            // the stored values are revenue 0 and empty texts.
            raise(OnAdHideEvent, instType, _adrevenue, _adNetwork, _adUnitId, _adFormat, placement);
        } else if (is(MsgType::AD_CLICK)) {
            raise(OnAdClickEvent, instType, _adrevenue, _adNetwork, _adUnitId, _adFormat, placement);
        } else if (is(MsgType::AD_DO_SHOW)) {
            raise(OnAdShowEvent, instType, revenue, adNetwork, adUnitId, displayName, placement);
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("SdkCallback error ") + e.what());
    }
}
