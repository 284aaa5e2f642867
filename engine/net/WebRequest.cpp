/*
 * Runs downloads on one network thread and shows their outcome to the main thread once per frame.
 * Send copies the settings into a Shared block and queues it; the network thread drives libcurl,
 * whose callbacks feed the download handler, and Finish records the result under the block's
 * mutex. The Network stage hook then calls Publish, which turns that result into the request's own
 * done, error and failure fields. Abort takes a shorter way: it raises a flag, wakes the thread
 * and blocks until the transfer has ended.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Lockstep.h"
#include "engine/core/Log.h"
#include "engine/net/ResponseHead.h"
#include "engine/text/Ascii.h"

namespace engine {

namespace {
constexpr long kReceiveBuffer = 512 * 1024;  // large reads keep loopback near memory speed

NetFailure Classify(CURLcode result, long osErrno) {
    switch (result) {
        case CURLE_OK:
            return NetFailure::None;
        case CURLE_COULDNT_CONNECT:
            // libcurl reports one code for each kind of failed connect; the system's errno tells a
            // missing route from a host that did not accept.
            return osErrno == EHOSTUNREACH || osErrno == ENETUNREACH ? NetFailure::Unreachable
                                                                     : NetFailure::Refused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return NetFailure::Unreachable;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return NetFailure::Tls;
        case CURLE_OPERATION_TIMEDOUT:
            return NetFailure::Timeout;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_HTTP2_STREAM:
            return NetFailure::Cut;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_URL_MALFORMAT:
            return NetFailure::Protocol;
        // This is what libcurl reports when OnWrite or OnHeader returns 0. Publish tests the size
        // bound and the HTTP status first, so here it means that the handler refused data.
        case CURLE_WRITE_ERROR:
            return NetFailure::Receiver;
        case CURLE_ABORTED_BY_CALLBACK:
            return NetFailure::Aborted;
        default:
            return NetFailure::Other;
    }
}
}  // namespace

bool BufferDownloadHandler::OnData(std::span<const uint8_t> chunk) {
    // A chunk that would pass the limit is refused whole, and false ends the transfer through
    // OnWrite.
    if (data_.size() + chunk.size() > kMaxBytes) return false;
    data_.insert(data_.end(), chunk.begin(), chunk.end());
    return true;
}

// The state both threads work on. The request and the network thread each hold a shared_ptr to it,
// so neither can free it under the other. Send fills the plain settings before Submit, and the
// queue's mutex makes them visible to the network thread.
struct WebRequest::Shared {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    long timeoutSeconds = 0;
    uint64_t maxBodyBytes = 0;
    std::string caFile;
    std::unique_ptr<DownloadHandler> handler;

    // Atomic because the main thread reads progress and status while the transfer is still
    // running.
    std::atomic<uint64_t> received{0};
    std::atomic<int64_t> contentLength{-1};
    std::atomic<long> code{0};
    std::atomic<bool> abortRequested{false};
    std::atomic<bool> tooLarge{false};

    std::mutex m;  // guards what follows
    std::condition_variable cv;
    bool finished = false;
    bool aborted = false;
    CURLcode result = CURLE_OK;
    long osErrno = 0;
    std::string curlError;
    std::map<std::string, std::string> responseHeaders;

    // Network thread only.
    CURL* easy = nullptr;
    // libcurl does not copy this list, so it must live until the easy handle is cleaned up.
    curl_slist* headerList = nullptr;
    bool headersDelivered = false;
    char errbuf[CURL_ERROR_SIZE] = {};

    // Tells the handler about the head once, whichever caller comes first: OnHeader at the final
    // head, OnWrite before the first body bytes, or Finish after a successful transfer. The later
    // two serve transfers with no final HTTP status, such as a local file, whose response code is
    // 0.
    void DeliverHeaders() {
        if (headersDelivered) return;
        headersDelivered = true;
        long c = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &c);
        curl_off_t len = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
        code = c;
        contentLength = len;
        handler->OnHeaders(c, len);
    }
};

// Owns the curl multi handle and the thread that drives it.
class NetworkThread {
public:
    // Left undeleted on purpose: the detached thread goes on using the members, so no destructor
    // may run at exit.
    static NetworkThread& Instance() {
        static NetworkThread* t = new NetworkThread();  // lives for the process
        return *t;
    }

    void Submit(std::shared_ptr<WebRequest::Shared> s) {
        {
            std::lock_guard lock(m_);
            pending_.push_back(std::move(s));
        }
        // Woken after the block is queued, so the loop finds it. A wakeup sent while the thread is
        // not polling makes its next poll return at once, so it is not lost.
        curl_multi_wakeup(multi_);
    }
    void Wake() { curl_multi_wakeup(multi_); }

    // One frame hook serves all requests; it is added with the first of them, while hook_ is still
    // 0.
    void Register(WebRequest* r) {
        live_.insert(r);
        if (hook_ == 0)
            hook_ = Engine::Instance().AddHook(FrameStage::Network, "net", [this] { PublishAll(); });
    }
    void Unregister(WebRequest* r) { live_.erase(r); }

private:
    // The multi handle must exist before the thread starts, because Run uses it straight away.
    NetworkThread() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        worker_ = std::thread([this] { Run(); });
        worker_.detach();
    }

    void PublishAll() {
        // Walks a copy and checks each pointer against the live set, so a request unregistered
        // during the walk is neither touched nor able to break the iteration.
        std::vector<WebRequest*> snapshot(live_.begin(), live_.end());
        for (WebRequest* r : snapshot)
            if (live_.count(r)) r->Publish();
    }

    // Any return other than the byte count makes libcurl end the transfer with a write error. The
    // handler hears of the head before its first data, and a chunk is counted only once it was
    // accepted. With a bound of 1000 and 900 received, a chunk of 200 is refused before the
    // handler sees any of it.
    static size_t OnWrite(char* ptr, size_t size, size_t n, void* user) {
        auto* s = static_cast<WebRequest::Shared*>(user);
        if (s->abortRequested) return 0;
        s->DeliverHeaders();
        const size_t bytes = size * n;
        if (OverBound(*s, s->received + bytes)) return 0;
        if (!s->handler->OnData({reinterpret_cast<const uint8_t*>(ptr), bytes})) return 0;
        s->received += bytes;
        return bytes;
    }

    static size_t OnHeader(char* ptr, size_t size, size_t n, void* user) {
        auto* s = static_cast<WebRequest::Shared*>(user);
        http::HeadLine kind;
        {
            // The main thread may be reading the fields through GetResponseHeader while a later
            // head replaces them.
            std::lock_guard lock(s->m);
            kind = http::TakeHeadLine({ptr, size * n}, s->responseHeaders);
        }
        if (kind == http::HeadLine::End) {
            long c = 0;
            curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &c);
            // A redirect or interim head is passed over, so the handler is not given its status or
            // length as if it were the answer's.
            if (http::IsFinalHead(c)) {
                // Must come before the check below, since it is what fills contentLength.
                s->DeliverHeaders();
                // A length over the bound is refused before a byte of the body is read.
                if (s->contentLength > 0 && OverBound(*s, static_cast<uint64_t>(s->contentLength.load())))
                    return 0;
            }
        }
        return size * n;
    }

    // A bound of 0 means no limit, and a body of exactly the bound passes. The flag lets Publish
    // name the real cause rather than the write error that follows from it.
    static bool OverBound(WebRequest::Shared& s, uint64_t bytes) {
        if (s.maxBodyBytes == 0 || bytes <= s.maxBodyBytes) return false;
        s.tooLarge = true;
        return true;
    }

    void Start(const std::shared_ptr<WebRequest::Shared>& s) {
        CURL* e = curl_easy_init();
        s->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, s->url.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &NetworkThread::OnWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, s.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &NetworkThread::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, s.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s->errbuf);
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        // A ninth redirect ends the transfer, which Classify reports as Protocol.
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
        // Keeps libcurl from using signals for timeouts, which is unsafe in a process with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Only web and local files: a content URL must never reach other protocols.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // What was asked for over TLS never continues in the clear.
        const bool secure =
            s->url.size() >= 8 && text::AsciiLower(std::string_view(s->url).substr(0, 8)) == "https://";
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        if (!s->caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, s->caFile.c_str());
        // This limits a stall, not the whole transfer. With 30 seconds, a download that keeps
        // moving may take ten minutes, while one that stays below a byte per second for 30 seconds
        // fails as a timeout. Zero sets no such limit.
        if (s->timeoutSeconds > 0) {
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, s->timeoutSeconds);
        }
        for (const auto& [k, v] : s->headers)
            s->headerList = curl_slist_append(s->headerList, (k + ": " + v).c_str());
        if (s->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, s->headerList);
        curl_easy_setopt(e, CURLOPT_PRIVATE, s.get());
        // libcurl holds only raw pointers to the block; this entry keeps it alive until Finish.
        active_[e] = s;
        curl_multi_add_handle(multi_, e);
    }

    // Ends a transfer, whether it completed, failed or was aborted. The order matters: the
    // handler's last call comes before `finished` is set, because from then on the main thread may
    // read the handler's data or destroy the request.
    void Finish(CURL* e, CURLcode result) {
        auto it = active_.find(e);
        if (it == active_.end()) return;
        // A copy, not a reference: erasing the entry drops that owner, and once `finished` is set
        // the request may let go as well, yet the condition variable is still to be notified.
        auto s = it->second;
        active_.erase(it);
        curl_multi_remove_handle(multi_, e);
        // Read once, so the handler and the published state agree even if an abort arrives during
        // the steps below.
        const bool aborted = s->abortRequested.load();
        // A successful transfer with an empty body may not have reached OnWrite. This needs the
        // easy handle, so it runs before the cleanup.
        if (!aborted && result == CURLE_OK) s->DeliverHeaders();
        long c = 0, osErrno = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &c);
        curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osErrno);
        s->code = c;
        s->handler->OnComplete(!aborted && result == CURLE_OK);
        curl_easy_cleanup(e);
        curl_slist_free_all(s->headerList);
        s->headerList = nullptr;
        s->easy = nullptr;
        {
            std::lock_guard lock(s->m);
            s->finished = true;
            s->aborted = aborted;
            s->result = result;
            s->osErrno = osErrno;
            // The error buffer holds the detailed text when libcurl wrote one; otherwise the
            // general text for the code is used.
            s->curlError = s->errbuf[0] ? s->errbuf : curl_easy_strerror(result);
        }
        s->cv.notify_all();
    }

    // Each round takes in new requests, ends aborted ones, lets libcurl work, collects finished
    // transfers and then sleeps. All use of the easy handles stays on this thread.
    void Run() {
        for (;;) {
            std::deque<std::shared_ptr<WebRequest::Shared>> incoming;
            {
                std::lock_guard lock(m_);
                // Swapped out so that Submit never has to wait while transfers are being started.
                incoming.swap(pending_);
            }
            for (auto& s : incoming) {
                // Aborted while still queued: no curl handle was made and the handler is not
                // called, but whoever waits in Abort must still be released.
                if (s->abortRequested) {
                    {
                        std::lock_guard lock(s->m);
                        s->finished = true;
                        s->aborted = true;
                    }
                    s->cv.notify_all();
                    continue;
                }
                Start(s);
            }
            // Gathered first because Finish erases from active_, which would break the loop over
            // it.
            std::vector<CURL*> abortNow;
            for (auto& [e, s] : active_)
                if (s->abortRequested) abortNow.push_back(e);
            for (CURL* e : abortNow) Finish(e, CURLE_ABORTED_BY_CALLBACK);

            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            // The message does not survive the removal of its handle; Finish takes the handle and
            // result by value, so it no longer needs it.
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
                if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
            // Sleeps until there is socket activity or a wakeup, or for 100 ms at most, so an idle
            // thread does not spin.
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
    }

    CURLM* multi_ = nullptr;
    std::thread worker_;
    std::mutex m_;
    std::deque<std::shared_ptr<WebRequest::Shared>> pending_;
    std::unordered_map<CURL*, std::shared_ptr<WebRequest::Shared>> active_;  // network thread only
    std::set<WebRequest*> live_;                                             // main thread only
    int hook_ = 0;
};

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url)));
}

// A buffer handler is there from the start, so the pointer used by the callbacks and getters is
// not null even when no handler is set.
WebRequest::WebRequest(std::string url) : url_(std::move(url)), shared_(std::make_shared<Shared>()) {
    shared_->handler = std::make_unique<BufferDownloadHandler>();
}

// Abort returns at once for a request already done; otherwise it waits for the network thread.
// Unregistering keeps PublishAll from reaching a destroyed request. An unsent one was never
// registered.
WebRequest::~WebRequest() {
    if (sent_) {
        Abort();
        NetworkThread::Instance().Unregister(this);
    }
}

// Names match whatever their case: setting "range" after "Range" replaces the value and keeps the
// first spelling. After Send this changes only the request's own list, not the copy in use.
void WebRequest::SetRequestHeader(std::string name, std::string value) {
    for (auto& [k, v] : headers_)
        if (http::FieldKey(k) == http::FieldKey(name)) {
            v = std::move(value);
            return;
        }
    headers_.emplace_back(std::move(name), std::move(value));
}

// Ignored once sent, as the network thread may be using the current handler. Null puts the buffer
// handler back.
void WebRequest::SetDownloadHandler(std::unique_ptr<DownloadHandler> handler) {
    if (sent_) return;
    shared_->handler = handler ? std::move(handler) : std::make_unique<BufferDownloadHandler>();
}

DownloadHandler* WebRequest::downloadHandler() const {
    return shared_->handler.get();
}

// Works once per request. The settings are copied before Submit, so later changes do not reach the
// running transfer.
void WebRequest::Send() {
    if (sent_) return;
    sent_ = true;
    shared_->url = url_;
    shared_->headers = headers_;
    shared_->timeoutSeconds = timeoutSeconds_;
    shared_->maxBodyBytes = maxBodyBytes_;
    shared_->caFile = caFile_;
    NetworkThread::Instance().Register(this);
    NetworkThread::Instance().Submit(shared_);
}

// Does nothing before Send or once the request is done. It blocks the caller until the network
// thread has ended the transfer. A transfer that finished but was not yet published still ends as
// aborted, with the given cause and reason, because done_ makes Publish skip it.
void WebRequest::Abort(NetFailure why, std::string reason) {
    if (!sent_ || done_) return;
    shared_->abortRequested = true;
    NetworkThread::Instance().Wake();
    // Wait for the network thread to let go of the handler, so the caller may clean it up.
    std::unique_lock lock(shared_->m);
    // The condition is tested before sleeping, so a transfer that finished earlier does not leave
    // the caller waiting.
    shared_->cv.wait(lock, [&] { return shared_->finished; });
    lock.unlock();
    done_ = true;
    networkError_ = true;
    endedByAbort_ = true;
    failure_ = why;
    error_ = std::move(reason);
}

// Copies the network thread's result into the fields the main thread reads, once per request. The
// first matching cause wins, and success sets none, so error_ stays empty, which downloadProgress
// relies on.
void WebRequest::Publish() {
    if (done_) return;
    std::unique_lock lock(shared_->m);
    // In lockstep a transfer is done in the frame after it was sent, however fast the network is.
    if (!shared_->finished && Lockstep::enabled())
        shared_->cv.wait_for(lock, std::chrono::duration<double>(Lockstep::kMaxWaitSeconds),
                             [this] { return shared_->finished; });
    if (!shared_->finished) return;
    done_ = true;
    if (shared_->aborted) {
        networkError_ = true;
        failure_ = NetFailure::Aborted;
        error_ = "Request aborted";
    } else if (shared_->tooLarge) {
        networkError_ = true;
        failure_ = NetFailure::TooLarge;
        // With 5000 announced and 1000 allowed, the text is "5000 bytes announced, over the 1000
        // allowed". Without a known length the bound was passed while reading, hence the other
        // wording.
        const int64_t announced = shared_->contentLength;
        error_ = (announced > 0 ? std::to_string(announced) + " bytes announced" : "more bytes sent") +
                 ", over the " + std::to_string(shared_->maxBodyBytes) + " allowed";
    } else if (shared_->code >= 400) {
        // Checked before the transport result: a streaming handler refuses an error page's body,
        // which ends the transfer with a write error, yet what the caller must see is the status
        // (a refused resume is told apart from a cut connection by its code, 416).
        httpError_ = true;
        failure_ = NetFailure::HttpStatus;
        // For example "HTTP/1.1 404 Not Found"; the version and phrase are fixed text, not what
        // the server sent.
        error_ = "HTTP/1.1 " + std::to_string(shared_->code.load()) + " " + ReasonPhrase(shared_->code);
    } else if (shared_->result != CURLE_OK) {
        networkError_ = true;
        failure_ = Classify(shared_->result, shared_->osErrno);
        error_ = shared_->curlError;
    }
}

long WebRequest::responseCode() const {
    return shared_->code;
}

// A handler that knows better answers first; a negative value leaves it to the byte counts. 300 of
// 1200 bytes gives 0.25, and an unknown length gives 0 until the request is done without error.
float WebRequest::downloadProgress() const {
    if (done_ && error_.empty()) return 1.f;
    const float own = shared_->handler->Progress();
    if (own >= 0) return own;
    const int64_t len = shared_->contentLength;
    if (len <= 0) return 0.f;
    return std::min(1.f,
                    static_cast<float>(static_cast<double>(shared_->received) / static_cast<double>(len)));
}

uint64_t WebRequest::downloadedBytes() const {
    return shared_->received;
}

// Returns a copy taken under the lock. A missing field and an empty one both give an empty string.
std::string WebRequest::GetResponseHeader(std::string_view name) const {
    std::lock_guard lock(shared_->m);
    auto it = shared_->responseHeaders.find(http::FieldKey(name));
    return it == shared_->responseHeaders.end() ? std::string() : it->second;
}

std::map<std::string, std::string> WebRequest::GetResponseHeaders() const {
    std::lock_guard lock(shared_->m);
    return shared_->responseHeaders;
}

const std::vector<uint8_t>& WebRequest::data() const {
    // Static, so the reference handed out before the request is done stays valid after the call.
    static const std::vector<uint8_t> empty;
    // While the network thread may still be writing the body, nobody else may read it.
    if (!done_) return empty;
    return shared_->handler->Data();
}

// The bytes are copied as they are, with no character set conversion; the result is empty until
// the request is done.
std::string WebRequest::text() const {
    const auto& d = data();
    return std::string(d.begin(), d.end());
}

const char* NetFailureName(NetFailure failure) {
    switch (failure) {
        case NetFailure::None:
            return "no failure";
        case NetFailure::HttpStatus:
            return "HTTP error status";
        case NetFailure::Refused:
            return "connection refused";
        case NetFailure::Unreachable:
            return "host unreachable";
        case NetFailure::Tls:
            return "TLS failure";
        case NetFailure::Timeout:
            return "timed out";
        case NetFailure::Cut:
            return "connection cut";
        case NetFailure::Protocol:
            return "refused scheme or redirect";
        case NetFailure::Receiver:
            return "receiver stopped the transfer";
        case NetFailure::TooLarge:
            return "body too large";
        case NetFailure::Aborted:
            return "aborted";
        case NetFailure::Other:
            return "network error";
    }
    // Reached only by a value outside the enum. With no default above, compilers that check enum
    // switches can point out a newly added value.
    return "network error";
}

std::string WebRequest::ReasonPhrase(long code) {
    switch (code) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 410:
            return "Gone";
        case 416:
            return "Range Not Satisfiable";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            // Publish asks only for codes from 400 up, so 418 gives "Client Error" and 599 "Server
            // Error".
            return code >= 500 ? "Server Error" : "Client Error";
    }
}

}  // namespace engine
