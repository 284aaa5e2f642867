/*
 * Runs the review in two routines: one asks the service for an info and stores it, the other
 * launches with whatever is stored and then clears it. Both wait on the operation's isDone flag,
 * so a service may answer at once or frames later. The service itself is built on first need and
 * kept by the component.
 */
#include "game/base/GunReviewUtils.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/platform/OpenUrl.h"
#include "game/base/GunGlobalFunc.h"

ENGINE_COMPONENT(GunReviewUtils);

namespace {
std::function<std::unique_ptr<IReviewService>()>& Factory() {
    static std::function<std::unique_ptr<IReviewService>()> f;
    return f;
}
}  // namespace

std::shared_ptr<ReviewOperation> DesktopReviewService::RequestReviewFlow() {
    auto op = std::make_shared<ReviewOperation>();
    op->info = ReviewInfo{"desktop"};
    // Finished before it is returned, so the waiting routine finds the flag already set.
    op->isDone = true;
    return op;
}

std::shared_ptr<ReviewOperation> DesktopReviewService::LaunchReviewFlow(const std::optional<ReviewInfo>&) {
    std::string url = GunGlobalFunc::GetAppUrl();
    engine::Log::Info("In-app review: a phone would show the store's review sheet; opening " +
                      (url.empty() ? std::string("(no store page set)") : url));
    if (!url.empty()) engine::platform::OpenUrl(url);
    auto op = std::make_shared<ReviewOperation>();
    op->isDone = true;
    return op;
}

void GunReviewUtils::SetServiceFactory(std::function<std::unique_ptr<IReviewService>()> factory) {
    Factory() = std::move(factory);
}

IReviewService& GunReviewUtils::Manager() {
    if (!_reviewManager) {
        // Filled once per instance: a factory set later does not change a service already in use.
        // An empty factory falls back to the desktop one.
        _reviewManager = Factory() ? Factory()() : std::make_unique<DesktopReviewService>();
    }
    return *_reviewManager;
}

void GunReviewUtils::Start() {
    Manager();
}

void GunReviewUtils::RequestReviewInfo() {
    StartRoutine(RequestFlow());
}
void GunReviewUtils::Rate() {
    StartRoutine(LaunchFlow());
}

engine::Routine GunReviewUtils::RequestFlow() {
    auto op = Manager().RequestReviewFlow();
    // The wait is a named local: GCC 12 destroys temporaries of a co_await expression twice.
    auto answered = engine::Until([op] { return op->isDone; });
    co_await answered;
    // Success needs both an empty error and an info; otherwise an info kept from an earlier
    // request stays as it was.
    if (op->error.empty() && op->info) {
        _playReviewInfo = op->info;
    } else {
        engine::Log::Warning("GunReviewUtils: review request failed: " + op->error);
    }
}

engine::Routine GunReviewUtils::LaunchFlow() {
    // Does not wait for a running request, so the service may be handed an empty info.
    auto op = Manager().LaunchReviewFlow(_playReviewInfo);
    // The wait is a named local: GCC 12 destroys temporaries of a co_await expression twice.
    auto answered = engine::Until([op] { return op->isDone; });
    co_await answered;
    _playReviewInfo.reset();
}
