// The event service's start-up: checks (and if need be fixes) the SDK's dependencies before the
// first frame and records whether the service is ready. Lives on a persistent object of the first
// scene. The status is written by the dependency check, which may answer on a worker thread;
// everything else is main thread only.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Component.h"

namespace FirebaseManager {

class FirebaseSDK : public engine::Component {
public:
    enum class FirebaseStatus { INIT = 0, READY = 1, FAILED = 2 };

    static inline FirebaseSDK* Instance = nullptr;
    std::atomic<FirebaseStatus> firebaseStatus{FirebaseStatus::INIT};

    // READY when there is a live instance and its check succeeded.
    static bool IsReady();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The check may answer after this component is gone; the answer then lands nowhere.
    struct Link {
        std::mutex mutex;
        FirebaseSDK* self = nullptr;
    };
    static void OnFinalCheck(const std::shared_ptr<Link>& link, const std::string& result);
    std::shared_ptr<Link> link_ = std::make_shared<Link>();
};

}  // namespace FirebaseManager
