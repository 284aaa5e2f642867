// One HTTP(S) request (GET or POST with a body) run on a worker thread of its own, so the frame
// never waits on the network: the owner starts it, polls `done()` once per frame and reads the
// response on the main thread. Destroying the transfer aborts it and waits for the worker.
// Owned by whoever started it (unique_ptr). Start/done/response from one thread, the owner's.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

struct HttpRequest {
    std::string method = "GET";        // "GET" or "POST"
    std::string url;                   // http:// or https:// only
    std::string body;                  // POST body
    std::vector<std::string> headers;  // "Content-Type: application/json"
    double timeoutSeconds = 15;        // whole transfer, connection included
    std::string caFile;                // extra trust anchor (PEM); empty = the system's
    bool gzip = false;                 // send the body gzip-compressed (Content-Encoding: gzip),
                                       // compressed on the transfer's worker, off the frame
};

// `data` as one gzip member (RFC 1952); empty when zlib fails. Any thread.
std::string Gzip(const std::string& data);
// The bytes of gzip (or zlib) members, for readers of what Gzip wrote; throws
// std::runtime_error on data that does not inflate. Any thread.
std::string Gunzip(const std::string& data);

struct HttpResponse {
    long status = 0;  // 0 when no answer came
    std::string body;
    std::string error;                           // transport error text; empty when an answer came
    std::map<std::string, std::string> headers;  // the answer's fields, by lower-case name
    bool Ok() const { return error.empty() && status >= 200 && status < 300; }
    // The field `name` (any case); empty when the answer has none.
    std::string Header(std::string_view name) const;
};

class HttpTransfer {
public:
    static std::unique_ptr<HttpTransfer> Start(HttpRequest request);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    bool done() const;
    // Valid once done() is true.
    const HttpResponse& response() const;
    // Blocks until the transfer ends; for tools and tests, never for the frame.
    void Wait();

private:
    struct State;
    explicit HttpTransfer(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace engine::platform
