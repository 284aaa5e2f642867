// A mediation SDK whose every answer the test sets and whose every callback the test fires, at
// any moment: readiness per format, a record of each load, show and view call with the game time
// it happened at, and the callback table the adapter registered. Main thread only.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "game/ads/MediationSdk.h"

class ScriptedSdk : public IMediationSdk {
public:
    struct Call {
        std::string what;  // "load", "show", "create", "showView", "hideView", "destroyView", ...
        MediationFormat format{};
        std::string unit;
        float time = 0;  // engine::Time::time() when called
    };
    MediationCallbacks cb;
    std::map<MediationFormat, bool> ready;
    std::vector<Call> calls;
    bool initializeCalled = false;
    std::string key;

    void SetSdkKey(const std::string& k) override { key = k; }
    void InitializeSdk() override { initializeCalled = true; }
    void SetCallbacks(MediationCallbacks c) override { cb = std::move(c); }
    void SetMuted(bool) override {}
    void SetCreativeDebuggerEnabled(bool) override {}
    void SetVerboseLogging(bool) override {}
    void ShowMediationDebugger() override {}
    bool IsTablet() override { return false; }
    void LoadAd(MediationFormat f, const std::string& unit) override { Record("load", f, unit); }
    bool IsAdReady(MediationFormat f, const std::string&) override { return ready[f]; }
    void ShowAd(MediationFormat f, const std::string& unit) override { Record("show", f, unit); }
    void CreateView(MediationFormat f, const std::string& unit, MediationViewPosition) override {
        Record("create", f, unit);
    }
    void SetViewBackgroundColor(MediationFormat, const std::string&, engine::Color) override {}
    void ShowView(MediationFormat f, const std::string& unit) override { Record("showView", f, unit); }
    void HideView(MediationFormat f, const std::string& unit) override { Record("hideView", f, unit); }
    void DestroyView(MediationFormat f, const std::string& unit) override { Record("destroyView", f, unit); }

    std::vector<float> Times(const std::string& what, MediationFormat f) const {
        std::vector<float> out;
        for (auto& c : calls)
            if (c.what == what && c.format == f) out.push_back(c.time);
        return out;
    }
    int Count(const std::string& what, MediationFormat f) const { return int(Times(what, f).size()); }

private:
    void Record(const std::string& what, MediationFormat f, const std::string& unit) {
        calls.push_back({what, f, unit, engine::Time::time()});
    }
};
