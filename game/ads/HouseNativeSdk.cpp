/*
 * Answers the SDK's bridge calls with house ads and passes calls on other classes and objects to a
 * plain desktop host. "initAd" starts a load, whose thread waits out the latency, draws whether it
 * fills, sets ready and sends the result. A show call spends that ad on a layer, and closing the
 * layer starts the next load. The calling thread and the loader thread share one State: the mutex
 * covers the load bookkeeping, while ready is atomic so that it can be read without the lock.
 */
#include "game/ads/HouseNativeSdk.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/assets/Props.h"
#include "engine/core/Clock.h"
#include "engine/platform/BuildSettings.h"
#include "game/ads/HouseAdLayer.h"
#include "game/ads/MsgType.h"
#include "game/base/AndroidHost.h"
#include "game/language/GunLanguagesTable.h"

using engine::platform::JavaHandle;
using engine::platform::JavaValue;

namespace {
constexpr int64_t kSdkHandle = 0x5D4;
}

// The current value of each field serves as the fallback for its key, so a partial section changes
// only what it names. Invalid props give the plain defaults, which leave the SDK disabled.
HouseNativeConfig HouseNativeConfig::FromProps(const engine::Props& p) {
    HouseNativeConfig c;
    if (!p.valid()) return c;
    c.enabled = p.Bool("enabled", c.enabled);
    c.latency = p.Float("latency", c.latency);
    c.fillRate = p.Float("fillRate", c.fillRate);
    c.revenue = p.Double("revenue", c.revenue);
    c.seconds = p.Float("seconds", c.seconds);
    c.unitId = p.String("unitId", c.unitId);
    return c;
}

HouseNativeConfig HouseNativeConfig::FromSettings() {
    if (!engine::BuildSettings::HasCurrent()) return {};
    engine::Props ads = engine::BuildSettings::Current().Section("ads");
    return FromProps(ads.valid() ? ads.Child("native") : engine::Props());
}

// Held by shared_ptr so that the layer's callbacks can keep weak references and do nothing once
// the host is gone. The config is filled in before the first load and not written again, which
// lets both threads read it.
struct HouseNativeSdkHost::State {
    HouseNativeConfig config;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool loading = false;
    std::atomic<bool> ready{false};
    std::mt19937 rng{std::random_device{}()};
    std::thread loader;
    bool showing = false;  // main thread

    void Send(MsgType type, double revenue, const std::string& placement) {
        nlohmann::json j = {{"type", static_cast<int>(type)}, {"revenue", revenue},
                            {"instType", "inters"},           {"adNetwork", "HouseAds"},
                            {"adUnitId", config.unitId},      {"displayName", "INTER"},
                            {"placement", placement}};
        engine::platform::SendMessage(AndroidHost::kSdkCallbackObject, AndroidHost::kOnMsgCallback, j.dump());
    }

    // Does nothing while a load is running or an ad is waiting, so at most one ad is held.
    void Load() {
        std::unique_lock lock(mutex);
        if (loading || ready) return;
        loading = true;
        // A finished load leaves its thread joinable, and assigning over a joinable std::thread
        // ends the process. As loading was already false, the join waits at most for the old
        // thread's last message.
        if (loader.joinable()) {
            lock.unlock();
            loader.join();
            lock.lock();
        }
        loader = std::thread([this] {
            std::unique_lock l(mutex);
            const double due = engine::Clock::SteadySeconds() + config.latency;
            // The time left is worked out again after each wake, so an early or spurious one does
            // not shorten the latency: with 0.5 s, a wake at 0.2 s waits for the remaining 0.3 s.
            for (double left; !stopping && (left = due - engine::Clock::SteadySeconds()) > 0;)
                wake.wait_for(l, std::chrono::duration<double>(left));
            if (stopping) return;
            // With a rate of 0.9 a draw of 0.42 fills and one of 0.95 fails; a rate of 0 never
            // fills.
            bool filled = std::uniform_real_distribution<float>(0.f, 1.f)(rng) < config.fillRate;
            loading = false;
            ready = filled;
            // The state is settled and the lock released before the message goes out, so a
            // receiver that asks for readiness gets the new answer and is not blocked by this
            // thread.
            l.unlock();
            Send(filled ? MsgType::AD_LOAD_SUCCESS : MsgType::AD_LOAD_FAIL, filled ? config.revenue : -1, "");
        });
    }

    void Show(const std::shared_ptr<State>& self) {
        if (!ready || showing) return;
        HouseAdLayer* layer =
            HouseAdLayer::Open(GunLanguagesTable::Instance()->Name("ad_title_native"), config.seconds);
        // Without a layer the ad is not spent: ready stays true and a later call can show it.
        if (!layer) return;
        ready = false;
        showing = true;
        std::weak_ptr<State> weak = self;
        Send(MsgType::AD_DO_SHOW, config.revenue, "");
        Send(MsgType::AD_REVENUE, config.revenue, "");
        layer->onClick = [weak] {
            if (auto s = weak.lock()) s->Send(MsgType::AD_CLICK, -1, "");
        };
        layer->onClose = [weak](bool) {
            auto s = weak.lock();
            if (!s) return;
            // Cleared before the reload, since a new ad could not be shown while this flag is set.
            s->showing = false;
            s->Send(MsgType::AD_HIDE, -1, "");
            s->Load();  // the SDK keeps one ad ready, like the phone's
        };
    }

    // The loader thread uses a raw pointer to this State, so it must end before the members go.
    // Setting the flag under the mutex keeps the wake from falling between the loader's check and
    // its wait.
    ~State() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (loader.joinable()) loader.join();
    }
};

HouseNativeSdkHost::HouseNativeSdkHost(HouseNativeConfig config) : state_(std::make_shared<State>()) {
    state_->config = std::move(config);
}

HouseNativeSdkHost::~HouseNativeSdkHost() = default;

JavaValue HouseNativeSdkHost::CallStatic(const std::string& className, const std::string& method,
                                         const std::vector<JavaValue>& args) {
    if (className == AndroidHost::kSdkClass && method == "Inst") return JavaHandle{kSdkHandle};
    return desktop_.CallStatic(className, method, args);
}

JavaValue HouseNativeSdkHost::Call(JavaHandle object, const std::string& method,
                                   const std::vector<JavaValue>& args) {
    if (object.id != kSdkHandle) return desktop_.Call(object, method, args);
    if (method == "initAd") {
        state_->Load();
        return {};
    }
    if (method == "isAvailableInters" || method == "isAvailableInterstitial") return bool(state_->ready);
    if (method == "showSmartInters" || method == "showInterstitial") {
        state_->Show(state_);
        return {};
    }
    return {};
}

JavaValue HouseNativeSdkHost::GetStatic(const std::string& className, const std::string& field) {
    return desktop_.GetStatic(className, field);
}

JavaHandle HouseNativeSdkHost::New(const std::string& className, const std::vector<JavaValue>& args) {
    return desktop_.New(className, args);
}

bool HouseNativeSdkHost::InstallFromSettings() {
    HouseNativeConfig config = HouseNativeConfig::FromSettings();
    if (!config.enabled) return false;
    // This host is not itself a DesktopJavaHost, so once it is installed a further call returns
    // false and keeps it, along with its loaded ad.
    if (!dynamic_cast<engine::platform::DesktopJavaHost*>(&engine::platform::JavaHost::Current()))
        return false;
    engine::platform::JavaHost::Set(std::make_unique<HouseNativeSdkHost>(std::move(config)));
    return true;
}
