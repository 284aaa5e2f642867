/*
 * Runs the dependency check as a chain of callbacks: check, then, if that fails, fix and check
 * once more. The callbacks hold the shared link rather than the component, so a late answer finds
 * either a live component or null. Awake must fill the link before Start launches the check.
 */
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
    link_->self = this;
}

// Clearing the link under its mutex waits for an answer that is just being recorded, so
// OnFinalCheck cannot write to a destroyed component.
void FirebaseSDK::OnDestroy() {
    {
        std::lock_guard lock(link_->mutex);
        link_->self = nullptr;
    }
    if (Instance == this) Instance = nullptr;
}

void FirebaseSDK::Start() {
    auto link = link_;
    AnalyticsServices::EventService().CheckDependencies([link](const std::string& result) {
        if (result == kAvailable) {
            OnFinalCheck(link, result);
            return;
        }
        // The outcome of the fix itself is ignored; the second check alone decides, and there is
        // no third attempt.
        AnalyticsServices::EventService().FixDependencies([link](const std::string&) {
            AnalyticsServices::EventService().CheckDependencies(
                [link](const std::string& again) { OnFinalCheck(link, again); });
        });
    });
}

// The lock is held to the end, not just for reading self, because OnDestroy must not finish while
// the status is being written.
void FirebaseSDK::OnFinalCheck(const std::shared_ptr<Link>& link, const std::string& result) {
    std::lock_guard lock(link->mutex);
    FirebaseSDK* self = link->self;
    if (!self) return;
    if (result != kAvailable) {
        engine::Log::Error("Could not resolve all Firebase dependencies: " + result);
        self->firebaseStatus = FirebaseStatus::FAILED;
        return;
    }
    try {
        self->firebaseStatus = FirebaseStatus::READY;
    } catch (const std::exception& e) {
        self->firebaseStatus = FirebaseStatus::FAILED;
        engine::Log::Error("firebase初始化失败，firebaseStatus=" +
                           std::to_string(static_cast<int>(self->firebaseStatus.load())) + "，Exception：" +
                           e.what());
    }
}

}  // namespace FirebaseManager
