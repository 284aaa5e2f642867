// The in-app review flow the rating prompt starts: RequestReviewInfo prepares a review (keeping
// its info when the service answers without error), Rate launches it and forgets the info once it
// has finished. The review service sits behind IReviewService: on the desktop it opens the store
// page in the browser, as a phone's store sheet would show it; tests use a recorder.
// A persistent singleton component; main thread only.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "game/base/MonoSingleton.h"

struct ReviewInfo {
    std::string token;
};

// An answer that arrives later; routines wait on isDone.
struct ReviewOperation {
    bool isDone = false;
    std::string error;  // empty on success
    std::optional<ReviewInfo> info;
};

class IReviewService {
public:
    virtual ~IReviewService() = default;
    virtual std::shared_ptr<ReviewOperation> RequestReviewFlow() = 0;
    // `info` is empty when the request failed; the service decides what to show then.
    virtual std::shared_ptr<ReviewOperation> LaunchReviewFlow(const std::optional<ReviewInfo>& info) = 0;
};

class DesktopReviewService : public IReviewService {
public:
    std::shared_ptr<ReviewOperation> RequestReviewFlow() override;
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const std::optional<ReviewInfo>& info) override;
};

class GunReviewUtils : public MonoSingleton<GunReviewUtils> {
public:
    void RequestReviewInfo();
    void Rate();
    const std::optional<ReviewInfo>& playReviewInfo() const { return _playReviewInfo; }

    // The service new instances use (tests install a recorder); null restores the desktop one.
    static void SetServiceFactory(std::function<std::unique_ptr<IReviewService>()> factory);

protected:
    void Start() override;

private:
    IReviewService& Manager();
    engine::Routine RequestFlow();
    engine::Routine LaunchFlow();
    std::unique_ptr<IReviewService> _reviewManager;
    std::optional<ReviewInfo> _playReviewInfo;
};
