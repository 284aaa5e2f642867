// The facade and its adapter in a loaded first scene over a scripted SDK, with analytics captured
// and a receiver that records every answer. Main thread only.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "game/ads/AdMax.h"
#include "game/ads/AdsEventExecutor.h"
#include "game/ads/AdsManager.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/analytics/FirebaseSDK.h"
#include "tests/game/ads/ScriptedSdk.h"
#include "tests/support/AnalyticsCapture.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"

struct RecordingReceiver : IAdRewarded {
    std::vector<std::pair<bool, AdType>> answers;
    void OnAdRewarded(bool rewarded, AdType type) override { answers.emplace_back(rewarded, type); }
};

class AdsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AdsManager::pauseOnOther = AdsManager::resumeCanShow = AdsManager::canShowOpenAdOnStart = false;
        auto owned = std::make_unique<ScriptedSdk>();
        sdk = owned.get();
        IMediationSdk::Set(std::move(owned));
        capture = std::make_unique<testing_support::AnalyticsCapture>();
        ASSERT_TRUE(testing_support::LoadMainScene());
        AdsEventExecutor::Initialize();
        auto* analytics = engine::GameObject::Create("Analytics");
        analytics->AddComponent<AnalyticDataHelper>();
        analytics->AddComponent<FirebaseManager::FirebaseSDK>();
        auto* go = engine::GameObject::Create("AdsManager");
        adMax = go->AddComponent<AdMax>();
        ads = go->AddComponent<AdsManager>();
        testing_support::StepFrames(1);  // Start: init
    }
    void TearDown() override {
        capture.reset();
        EngineTest::TearDown();
        IMediationSdk::Set(nullptr);
    }
    // The SDK reports that it has started; the adapter hears of it next frame.
    void InitSdk() {
        sdk->cb.onSdkInitialized();
        testing_support::StepFrames(2);
    }
    // Fires an SDK callback and lets the main thread run it.
    template <class F, class... A>
    void Fire(F& callback, A&&... args) {
        callback(std::forward<A>(args)...);
        testing_support::StepFrames(1);
    }
    ScriptedSdk* sdk = nullptr;
    AdMax* adMax = nullptr;
    AdsManager* ads = nullptr;
    std::unique_ptr<testing_support::AnalyticsCapture> capture;
    RecordingReceiver receiver;
};
