#include "game/analytics/FirebaseSDK.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/analytics/AnalyticsServices.h"

ENGINE_COMPONENT_AS(FirebaseManager::FirebaseSDK, FirebaseSDK);

namespace FirebaseManager {

namespace {
const char* kAvailable = "Available";
}

bool FirebaseSDK::IsReady() {
    return Instance && Instance->firebaseStatus.load() == FirebaseStatus::READY;
}

void FirebaseSDK::Awake() {
    engine::Engine::Instance().MarkPersistent(transform()->root()->gameObject());
    Instance = this;
}

void FirebaseSDK::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void FirebaseSDK::Start() {
    auto& sdk = AnalyticsServices::EventService();
    sdk.CheckDependencies([this, &sdk](const std::string& result) {
        if (result == kAvailable) {
            OnFinalCheck(result);
            return;
        }
        sdk.FixDependencies([this, &sdk](const std::string&) {
            sdk.CheckDependencies([this](const std::string& again) { OnFinalCheck(again); });
        });
    });
}

void FirebaseSDK::OnFinalCheck(const std::string& result) {
    if (result != kAvailable) {
        engine::Log::Error("Could not resolve all Firebase dependencies: " + result);
        firebaseStatus = FirebaseStatus::FAILED;
        return;
    }
    try {
        firebaseStatus = FirebaseStatus::READY;
    } catch (const std::exception& e) {
        firebaseStatus = FirebaseStatus::FAILED;
        engine::Log::Error(
            "firebase初始化失败，firebaseStatus=" + std::to_string(static_cast<int>(firebaseStatus.load())) +
            "，Exception：" + e.what());
    }
}

}  // namespace FirebaseManager
