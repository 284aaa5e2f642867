/*
 * Imitates a mediation SDK with ads drawn by the game itself: loads take a configured time and
 * fill by chance, full-screen ads are layers and banners are prefab instances. A single worker
 * thread runs a queue of timed jobs, and the registered callbacks are called from it, not from the
 * caller's thread. Showing and view calls work on the scene in the caller's thread and post their
 * events to that queue. Each job copies the callbacks under the mutex and calls them with it
 * released. The destructor stops the worker before it destroys the views.
 */
#include "game/ads/HouseAdNetwork.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/BuildSettings.h"
#include "engine/ui/Image.h"
#include "game/ads/HouseAdLayer.h"
#include "game/language/GunLanguagesTable.h"

namespace {
// The format's current values are the fallbacks, so a section that holds only "fillRate" keeps the
// default latency and revenue.
HouseAdConfig::Format ReadFormat(const engine::Props& p, HouseAdConfig::Format f) {
    if (!p.valid()) return f;
    f.latency = p.Float("latency", f.latency);
    f.fillRate = p.Float("fillRate", f.fillRate);
    f.revenue = p.Double("revenue", f.revenue);
    return f;
}

const char* FormatName(MediationFormat f) {
    switch (f) {
        case MediationFormat::Rewarded:
            return "REWARDED";
        case MediationFormat::Interstitial:
            return "INTER";
        case MediationFormat::AppOpen:
            return "APPOPEN";
        case MediationFormat::Banner:
            return "BANNER";
        case MediationFormat::MRec:
            return "MREC";
    }
    return "";
}
}  // namespace

HouseAdConfig HouseAdConfig::FromProps(const engine::Props& p) {
    HouseAdConfig c;
    if (!p.valid()) return c;
    c.initLatency = p.Float("initLatency", c.initLatency);
    c.rewarded = ReadFormat(p.Child("rewarded"), c.rewarded);
    c.interstitial = ReadFormat(p.Child("interstitial"), c.interstitial);
    c.appOpen = ReadFormat(p.Child("appOpen"), c.appOpen);
    c.banner = ReadFormat(p.Child("banner"), c.banner);
    c.mrec = ReadFormat(p.Child("mrec"), c.mrec);
    c.rewardedSeconds = p.Float("rewardedSeconds", c.rewardedSeconds);
    c.interstitialSeconds = p.Float("interstitialSeconds", c.interstitialSeconds);
    c.seed = static_cast<unsigned>(p.Int64("seed", c.seed));
    return c;
}

HouseAdConfig HouseAdConfig::FromSettings() {
    if (!engine::BuildSettings::HasCurrent()) return {};
    engine::Props ads = engine::BuildSettings::Current().Section("ads");
    return FromProps(ads.valid() ? ads.Child("house") : engine::Props());
}

// `mutex` guards the jobs, the counter, the stop flag, the callbacks, the unit states and the
// random generator; `config` is not changed after construction and is read without it. Queued jobs
// hold the object through shared pointers, so it lives as long as one of them is queued or
// running.
struct HouseAdNetwork::Impl : std::enable_shared_from_this<Impl> {
    // A unit goes from None to Loading on a request, then to Ready, or back to None when there is
    // no fill; showing a Ready ad returns it to None.
    enum class State { None, Loading, Ready };
    using Key = std::pair<MediationFormat, std::string>;

    HouseAdConfig config;
    std::mutex mutex;
    std::condition_variable wake;
    MediationCallbacks callbacks;
    // By when they are due on engine::Clock's steady seconds, then in the order they were posted.
    using Jobs = std::multimap<std::pair<double, uint64_t>, std::function<void()>>;
    Jobs jobs;
    uint64_t seq = 0;
    bool stopping = false;
    std::map<Key, State> states;
    std::mt19937 rng;
    std::thread worker;
    // Views live in the scene, so only the main thread touches them.
    std::map<Key, engine::Ref<engine::GameObject>> views;

    // Seed 0 asks for a random seed; any other value gives the same run of fills and misses for
    // the same order of loads.
    explicit Impl(HouseAdConfig c) : config(c), rng(c.seed ? c.seed : std::random_device{}()) {}

    void Start() {
        worker = std::thread([this] { Run(); });
    }
    void Stop() {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex, so that the worker cannot test the flag, miss the change and
            // then go to sleep.
            stopping = true;
        }
        wake.notify_all();
        // Joined with the mutex free, since the worker needs it to leave its loop. A job that is
        // running finishes first, so this must not be called from a callback: the worker would
        // wait for itself.
        if (worker.joinable()) worker.join();
        // Pending jobs hold the network alive; dropping them breaks the cycle.
        Jobs pending;
        // Declared after `pending`, so the lock is released before the dropped jobs are destroyed.
        std::lock_guard lock(mutex);
        pending.swap(jobs);
        callbacks = {};
    }

    void Post(float delaySeconds, std::function<void()> fn) {
        const double due = engine::Clock::SteadySeconds() + std::max(delaySeconds, 0.f);
        {
            std::lock_guard lock(mutex);
            jobs.emplace(std::make_pair(due, seq++), std::move(fn));
        }
        wake.notify_all();
    }

    // Sleeps until the earliest job is due or something is posted, then looks again from the top.
    // While it waits 2 s for a load, a job posted with no delay wakes it and runs first. Jobs left
    // when `stopping` is seen are not run.
    void Run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (jobs.empty()) {
                wake.wait(lock);
                continue;
            }
            const double left = jobs.begin()->first.first - engine::Clock::SteadySeconds();
            if (left > 0) {
                wake.wait_for(lock, std::chrono::duration<double>(left));
                continue;
            }
            auto fn = std::move(jobs.begin()->second);
            jobs.erase(jobs.begin());
            // The job is taken out of the queue first and runs unlocked, because it locks the
            // mutex itself and its callback may call LoadAd or IsAdReady, which do so too.
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    MediationCallbacks Callbacks() {
        std::lock_guard lock(mutex);
        return callbacks;
    }

    const HouseAdConfig::Format& FormatConfig(MediationFormat f) const {
        switch (f) {
            case MediationFormat::Rewarded:
                return config.rewarded;
            case MediationFormat::Interstitial:
                return config.interstitial;
            case MediationFormat::AppOpen:
                return config.appOpen;
            case MediationFormat::Banner:
                return config.banner;
            case MediationFormat::MRec:
                return config.mrec;
        }
        return config.rewarded;
    }

    // Anything other than rewarded and interstitial gets the app-open group, so callers must pass
    // a full-screen format.
    static MediationCallbacks::FullScreen& Of(MediationCallbacks& cb, MediationFormat f) {
        if (f == MediationFormat::Rewarded) return cb.rewarded;
        if (f == MediationFormat::Interstitial) return cb.interstitial;
        return cb.appOpen;
    }
    static MediationCallbacks::View& ViewOf(MediationCallbacks& cb, MediationFormat f) {
        return f == MediationFormat::MRec ? cb.mrec : cb.banner;
    }

    MediationAdInfo Info(MediationFormat f, const std::string& unit) const {
        return MediationAdInfo{unit, FormatName(f), "HouseAds", "", FormatConfig(f).revenue};
    }

    // Calls one full-screen callback on the worker thread after `delay`.
    template <class Pick, class... A>
    void Fire(float delay, MediationFormat f, Pick pick, A... args) {
        // The job owns a reference to this object. `pick` chooses the callback when the job runs,
        // so one replaced after posting is not called; an unset one is skipped.
        auto self = shared_from_this();
        Post(delay, [self, f, pick, args...] {
            MediationCallbacks cb = self->Callbacks();
            auto& member = pick(Of(cb, f));
            if (member) member(args...);
        });
    }
    template <class Pick, class... A>
    void FireView(MediationFormat f, Pick pick, A... args) {
        auto self = shared_from_this();
        Post(0, [self, f, pick, args...] {
            MediationCallbacks cb = self->Callbacks();
            auto& member = pick(ViewOf(cb, f));
            if (member) member(args...);
        });
    }

    // Even an immediate refusal goes through the queue, so ShowAd returns without calling back
    // into its caller.
    void DisplayFailed(MediationFormat f, const std::string& unit, const std::string& why) {
        Fire(
            0, f, [](auto& c) -> auto& { return c.onDisplayFailed; }, unit, MediationError{-23, why},
            Info(f, unit));
    }

    void Show(MediationFormat f, const std::string& unit);
};

void HouseAdNetwork::Impl::Show(MediationFormat f, const std::string& unit) {
    bool ready;
    {
        std::lock_guard lock(mutex);
        auto& state = states[{f, unit}];
        ready = state == State::Ready;
        if (ready) state = State::None;  // each load serves one showing
    }
    if (!ready) {
        DisplayFailed(f, unit, "house ad not loaded");
        return;
    }
    bool rewarded = f == MediationFormat::Rewarded;
    // App-open ads share the length and title of interstitials.
    float seconds = rewarded ? config.rewardedSeconds : config.interstitialSeconds;
    HouseAdLayer* layer =
        HouseAdLayer::Open(GunLanguagesTable::Instance()->Name(rewarded ? LangKey("ad_title_reward")
                                                                        : LangKey("ad_title_inter")),
                           seconds);
    if (!layer) {
        DisplayFailed(f, unit, "nowhere to show the house ad");
        return;
    }
    MediationAdInfo info = Info(f, unit);
    auto rewardSent = std::make_shared<bool>(false);
    // The layer keeps these handlers, and a strong pointer in them would hold the network's state
    // for as long as the layer stays open.
    std::weak_ptr<Impl> weak = weak_from_this();
    // Both the end of the countdown and the closing may call this. The copies share `rewardSent`,
    // so a player who watches to the end and then closes gets one reward.
    auto grant = [weak, f, unit, info, rewardSent] {
        auto self = weak.lock();
        if (!self || *rewardSent) return;
        *rewardSent = true;
        self->Fire(
            0, f, [](auto& c) -> auto& { return c.onReceivedReward; }, unit, MediationReward{"coin", 1},
            info);
    };
    if (rewarded) layer->onCountdownEnd = grant;
    layer->onClick = [weak, f, unit, info] {
        if (auto self = weak.lock())
            self->Fire(
                0, f, [](auto& c) -> auto& { return c.onClicked; }, unit, info);
    };
    layer->onClose = [weak, f, unit, info, grant, rewarded](bool countdownDone) {
        auto self = weak.lock();
        if (!self) return;
        // The reward is posted ahead of onHidden, as the facade decides the answer to the screen
        // when the ad closes.
        if (rewarded && countdownDone) grant();
        self->Fire(
            0, f, [](auto& c) -> auto& { return c.onHidden; }, unit, info);
    };
    // Posted in this order, and the queue keeps it: the later job is due no earlier, and the
    // sequence number settles a tie.
    Fire(
        0, f, [](auto& c) -> auto& { return c.onDisplayed; }, unit, info);
    Fire(
        0, f, [](auto& c) -> auto& { return c.onRevenuePaid; }, unit, info);
}

HouseAdNetwork::HouseAdNetwork(HouseAdConfig config) : impl_(std::make_shared<Impl>(config)) {
    impl_->Start();
}

HouseAdNetwork::~HouseAdNetwork() {
    impl_->Stop();
    for (auto& [key, view] : impl_->views) {
        if (view) engine::Destroy(view.get());
    }
}

void HouseAdNetwork::SetSdkKey(const std::string&) {}

void HouseAdNetwork::InitializeSdk() {
    auto self = impl_;
    // The callbacks are looked up when the job runs, so they may still be set after this call,
    // until the latency has passed.
    impl_->Post(impl_->config.initLatency, [self] {
        MediationCallbacks cb = self->Callbacks();
        if (cb.onSdkInitialized) cb.onSdkInitialized();
    });
}

void HouseAdNetwork::SetCallbacks(MediationCallbacks callbacks) {
    std::lock_guard lock(impl_->mutex);
    impl_->callbacks = std::move(callbacks);
}

void HouseAdNetwork::SetMuted(bool) {}
void HouseAdNetwork::SetCreativeDebuggerEnabled(bool) {}
void HouseAdNetwork::SetVerboseLogging(bool) {}
void HouseAdNetwork::ShowMediationDebugger() {
    engine::Log::Debug("[HouseAds] no mediation debugger on the desktop");
}

void HouseAdNetwork::LoadAd(MediationFormat format, const std::string& unit) {
    {
        std::lock_guard lock(impl_->mutex);
        auto& state = impl_->states[{format, unit}];
        if (state != Impl::State::None) return;  // one ad per unit, loaded or on its way
        state = Impl::State::Loading;
    }
    auto self = impl_;
    const auto& fc = impl_->FormatConfig(format);
    impl_->Post(fc.latency, [self, format, unit] {
        bool filled;
        {
            std::lock_guard lock(self->mutex);
            // The draw lies between 0 and 1: a fill rate of 0.8 fills about four loads in five,
            // and 0 fills none.
            filled = std::uniform_real_distribution<float>(0.f, 1.f)(self->rng) <
                     self->FormatConfig(format).fillRate;
            // Stored before the callback runs, so an onLoaded handler finds the ad ready and an
            // onLoadFailed handler can ask for the next load.
            self->states[{format, unit}] = filled ? Impl::State::Ready : Impl::State::None;
        }
        MediationCallbacks cb = self->Callbacks();
        auto& fs = Impl::Of(cb, format);
        if (filled) {
            if (fs.onLoaded) fs.onLoaded(unit, self->Info(format, unit));
        } else if (fs.onLoadFailed) {
            fs.onLoadFailed(unit, MediationError{204, "No Fill"});
        }
    });
}

bool HouseAdNetwork::IsAdReady(MediationFormat format, const std::string& unit) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->states.find({format, unit});
    return it != impl_->states.end() && it->second == Impl::State::Ready;
}

void HouseAdNetwork::ShowAd(MediationFormat format, const std::string& unit) {
    impl_->Show(format, unit);
}

void HouseAdNetwork::CreateView(MediationFormat format, const std::string& unit, MediationViewPosition) {
    // Creates an empty entry for a new key; if the view cannot be drawn it stays empty, and a
    // later call tries again.
    auto& view = impl_->views[{format, unit}];
    if (view) return;
    engine::GameObject* high = engine::GameObject::Find("Canvas_High");
    auto tmpl = engine::Resources::LoadTemplate(format == MediationFormat::MRec ? "Prefabs/Ads/HouseMRec"
                                                                                : "Prefabs/Ads/HouseBanner");
    if (!high || !tmpl) {
        impl_->FireView(
            format, [](auto& c) -> auto& { return c.onLoadFailed; }, unit,
            MediationError{-1, "nowhere to draw the view"});
        return;
    }
    engine::GameObject* go = engine::Instantiate(tmpl, high->transform());
    // Starts hidden, because ShowView does nothing for a view that is already active.
    go->SetActive(false);
    view = engine::Ref<engine::GameObject>(go);
    impl_->FireView(
        format, [](auto& c) -> auto& { return c.onLoaded; }, unit, impl_->Info(format, unit));
}

void HouseAdNetwork::SetViewBackgroundColor(MediationFormat format, const std::string& unit,
                                            engine::Color color) {
    auto it = impl_->views.find({format, unit});
    if (it == impl_->views.end() || !it->second) return;
    if (auto* image = it->second->GetComponent<engine::Image>()) image->color = color;
}

// Each change from hidden to shown pays once: show, show, hide, show reports revenue twice.
void HouseAdNetwork::ShowView(MediationFormat format, const std::string& unit) {
    auto it = impl_->views.find({format, unit});
    if (it == impl_->views.end() || !it->second || it->second->activeSelf()) return;
    it->second->SetActive(true);
    impl_->FireView(
        format, [](auto& c) -> auto& { return c.onRevenuePaid; }, unit, impl_->Info(format, unit));
}

void HouseAdNetwork::HideView(MediationFormat format, const std::string& unit) {
    auto it = impl_->views.find({format, unit});
    if (it != impl_->views.end() && it->second) it->second->SetActive(false);
}

void HouseAdNetwork::DestroyView(MediationFormat format, const std::string& unit) {
    auto it = impl_->views.find({format, unit});
    if (it == impl_->views.end()) return;
    if (it->second) engine::Destroy(it->second.get());
    // With the entry gone, CreateView for the same unit builds a new view.
    impl_->views.erase(it);
}
