/*
 * Carries the game's HTTP requests over the engine's transfer: Send starts one and returns a call
 * that the event pipeline polls through done() before judging the answer.
 */
#include "engine/platform/HttpPost.h"
#include "game/analytics/IHttpPoster.h"

namespace {

class DesktopHttpCall final : public IHttpCall {
public:
    explicit DesktopHttpCall(std::unique_ptr<engine::platform::HttpTransfer> t) : t_(std::move(t)) {}
    bool done() const override { return t_->done(); }
    long status() const override { return t_->response().status; }
    // A reference, not a copy: read it before the call is destroyed.
    const std::string& body() const override { return t_->response().body; }
    const std::string& error() const override { return t_->response().error; }
    std::string header(const std::string& name) const override { return t_->response().Header(name); }

private:
    // Sole owner, so when Flush runs out of time and resets its call, the unfinished transfer is
    // destroyed with it.
    std::unique_ptr<engine::platform::HttpTransfer> t_;
};

class DesktopHttpPoster final : public IHttpPoster {
public:
    std::unique_ptr<IHttpCall> Send(HttpCallRequest r) override {
        // Copied field by field: a field added to HttpCallRequest is silently lost unless it is
        // also passed on here.
        engine::platform::HttpRequest req;
        req.method = std::move(r.method);
        req.url = std::move(r.url);
        req.body = std::move(r.body);
        req.headers = std::move(r.headers);
        req.timeoutSeconds = r.timeoutSeconds;
        req.caFile = std::move(r.caFile);
        req.gzip = r.gzip;
        return std::make_unique<DesktopHttpCall>(engine::platform::HttpTransfer::Start(std::move(req)));
    }
};

}  // namespace

std::unique_ptr<IHttpPoster> MakeDesktopHttpPoster() {
    return std::make_unique<DesktopHttpPoster>();
}
