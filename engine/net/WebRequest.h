// HTTP GET for the game: request headers (Range), response code and headers, download progress,
// abort, an in-memory body by default or a streaming `DownloadHandler`; http://, https://, file://.
// Redirects are followed within http and https, except from https down to http.
// Transfers run on one network thread (libcurl multi, large buffers) so they keep the network's
// speed whatever the frame rate; a finished transfer becomes `isDone()` in the frame's Network
// stage, never in between. The owner holds the request through unique_ptr; destroying it aborts.
// Every member is main-thread only, except the DownloadHandler hooks (see there).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Receives a response as it streams in. OnHeaders, OnData and OnComplete run on the network
// thread, one at a time and in that order; everything they write is visible to the main thread
// once the request reads as done. State the main thread reads meanwhile (progress) must be atomic.
class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;
    // Response code and the announced body length (-1 when the server sent none).
    virtual void OnHeaders(long responseCode, int64_t contentLength) { (void)responseCode, (void)contentLength; }
    // False stops the transfer (the request then ends with an error).
    virtual bool OnData(std::span<const uint8_t> chunk) = 0;
    // The transfer ended; `ok` is false on a network error or an abort.
    virtual void OnComplete(bool ok) { (void)ok; }
    // The body as the request's result exposes it.
    virtual const std::vector<uint8_t>& Data() const = 0;
    // 0..1, or a negative value to let the request compute it from the bytes received.
    virtual float Progress() const { return -1.f; }
};

// The default handler: the body kept in memory, up to kMaxBytes (a server that streams without
// end stops there, with the request failing as NetFailure::Receiver).
class BufferDownloadHandler : public DownloadHandler {
public:
    static constexpr size_t kMaxBytes = size_t(256) << 20;
    bool OnData(std::span<const uint8_t> chunk) override;
    const std::vector<uint8_t>& Data() const override { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Why a request failed, told apart so every kind gets a line of its own in the log.
enum class NetFailure {
    None,
    HttpStatus,   // the server answered 400 or above
    Refused,      // nothing listens on that port
    Unreachable,  // no such host, or no route to it
    Tls,          // the secure handshake or the certificate failed
    Timeout,      // the transport gave up waiting
    Cut,          // the connection ended before the body did
    Protocol,     // a scheme or redirect we never follow (file:// from a server, ftp://)
    Receiver,     // the DownloadHandler stopped the transfer (disk full, a body too long)
    TooLarge,     // the body announced or ran past the request's bound (SetMaxBodyBytes)
    Aborted,      // Abort() was called
    Other,
};
// A short English name of the kind ("connection refused"), for log lines.
const char* NetFailureName(NetFailure failure);

class WebRequest {
public:
    static std::unique_ptr<WebRequest> Get(std::string url);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    // Before Send.
    void SetRequestHeader(std::string name, std::string value);
    void SetDownloadHandler(std::unique_ptr<DownloadHandler> handler);
    DownloadHandler* downloadHandler() const;
    // Stops a transfer that has received nothing for this long (0 = never; the default).
    void SetTimeoutSeconds(long seconds) { timeoutSeconds_ = seconds; }
    // Refuses a body longer than this as it arrives: at once when its announced length is over,
    // else at the first bytes past it (0 = no bound of its own; the handler may still have one).
    void SetMaxBodyBytes(uint64_t bytes) { maxBodyBytes_ = bytes; }
    // An extra trust anchor (PEM file) for https:// beside the system's; empty = the system's.
    void SetCaFile(std::string file) { caFile_ = std::move(file); }

    void Send();
    // Ends the transfer; the request reads as done with the error "Request aborted" from the
    // next Network stage on. A request that already finished keeps its result. A watchdog that
    // gives up passes its own kind and words, which the request then carries as its error.
    void Abort(NetFailure why = NetFailure::Aborted, std::string reason = "Request aborted");

    bool isDone() const { return done_; }
    // 0 until response headers arrive (and for file:// URLs).
    long responseCode() const;
    // Empty on success. Status 400 and above reads "HTTP/1.1 <code> <reason>"; transport failures
    // carry libcurl's message.
    const std::string& error() const { return error_; }
    bool isHttpError() const { return httpError_; }
    bool isNetworkError() const { return networkError_; }
    NetFailure failure() const { return failure_; }
    // Abort() ended the request, so its failure kind and error are the words its caller gave.
    bool endedByAbort() const { return endedByAbort_; }
    // Received ÷ announced length while running, 1 once done without error.
    float downloadProgress() const;
    uint64_t downloadedBytes() const;
    // Case-insensitive; empty when absent.
    std::string GetResponseHeader(std::string_view name) const;
    std::map<std::string, std::string> GetResponseHeaders() const;
    // The handler's body; empty before completion for streaming handlers.
    const std::vector<uint8_t>& data() const;
    std::string text() const;

    // The reason phrase of an HTTP status ("Range Not Satisfiable" for 416).
    static std::string ReasonPhrase(long code);

    struct Shared;  // what the network thread and the request share

private:
    explicit WebRequest(std::string url);
    friend class NetworkThread;
    void Publish();  // the Network stage: takes over a finished transfer's outcome

    std::string url_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::shared_ptr<Shared> shared_;
    long timeoutSeconds_ = 0;
    uint64_t maxBodyBytes_ = 0;
    std::string caFile_;
    bool sent_ = false;
    bool done_ = false;
    bool httpError_ = false;
    bool networkError_ = false;
    bool endedByAbort_ = false;
    NetFailure failure_ = NetFailure::None;
    std::string error_;
};

}  // namespace engine
