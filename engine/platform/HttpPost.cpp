/*
 * Runs one HTTP(S) request through libcurl on its own thread, and packs and unpacks gzip data with
 * zlib. Start moves the request into a State, and the worker runs Perform on it, which fills in
 * the response before done is raised. Until then the response belongs to the worker; afterwards
 * the owner may read it. Cancelling goes the other way: the destructor raises abort, curl sees it
 * through OnProgress, and the destructor joins the worker.
 */
#include "engine/platform/HttpPost.h"

#include <curl/curl.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/text/Ascii.h"

namespace engine::platform {

struct HttpTransfer::State {
    HttpRequest request;
    HttpResponse response;
    std::atomic<bool> done{false};
    // Set by the owner and polled from inside curl on the worker, hence atomic.
    std::atomic<bool> abort{false};
    std::mutex mutex;
    std::condition_variable cv;
    std::thread worker;
};

namespace {

// Start calls this on the caller's thread before a worker exists; call_once keeps two first
// transfers from both initialising curl.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl may deliver a body in many pieces, so each is appended. Returning any other number than the
// bytes received would make curl fail the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A non-zero return makes curl end the transfer with an error.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

bool AllowedScheme(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

void Perform(HttpRequest& req, HttpResponse& res, std::atomic<bool>& abort) {
    if (!AllowedScheme(req.url)) {
        res.error = "unsupported address: " + req.url;
        return;
    }
    if (req.gzip) {
        std::string packed = Gzip(req.body);
        // Even empty input packs to a gzip header and trailer, so an empty result means zlib
        // failed.
        if (packed.empty() && !req.body.empty()) {
            res.error = "gzip failed";
            return;
        }
        req.body = std::move(packed);
        req.headers.push_back("Content-Encoding: gzip");
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        res.error = "curl_easy_init failed";
        return;
    }
    curl_slist* headers = nullptr;
    for (const auto& h : req.headers) headers = curl_slist_append(headers, h.c_str());
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, req.url.c_str());
    // Redirects could carry the request to a scheme or host nobody configured.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Seconds become whole milliseconds: 1.5 gives 1500. curl reads 0 as no limit on the whole
    // transfer.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeoutSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.timeoutSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &res.body);
    // curl calls the progress function only with NOPROGRESS off; without this line abort would go
    // unseen.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!req.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, req.caFile.c_str());
    if (req.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps this pointer without copying, so req.body must stay unchanged until the
        // transfer ends. The explicit size matters because gzip data can contain zero bytes, where
        // a length found by strlen would stop.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    }
    CURLcode rc = curl_easy_perform(curl);
    // Any complete HTTP answer lands here, a 404 included: status is set and error stays empty.
    // When a field name repeats, the later value replaces the earlier one.
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &res.status);
        // The fields of the last answer (no redirect is followed, so the one whose body this is).
        for (curl_header* h = nullptr; (h = curl_easy_nextheader(curl, CURLH_HEADER, -1, h));)
            res.headers[text::AsciiLower(h->name)] = h->value;
    } else {
        res.status = 0;
        // A transfer that broke midway may have left part of a body.
        res.body.clear();
        res.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

}  // namespace

std::string HttpResponse::Header(std::string_view name) const {
    auto it = headers.find(text::AsciiLower(name));
    return it == headers.end() ? std::string() : it->second;
}

std::string Gzip(const std::string& data) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate stream; level 6 is zlib's own balance.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
    // the stream; the string is then cut to the bytes written.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

std::string Gunzip(const std::string& data) {
    z_stream z{};
    // 15 + 32: either header, found by looking.
    if (inflateInit2(&z, 15 + 32) != Z_OK) throw std::runtime_error("gunzip: zlib would not start");
    std::string out;
    char buf[1 << 15];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    // Each round inflates up to 32768 bytes: 40000 bytes of output arrive as 32768, then 7232.
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("gunzip: not gzip data");
        }
        out.append(buf, sizeof buf - z.avail_out);
        // Input used up with room left in the buffer means the stream's end is missing. A full
        // buffer proves nothing, as zlib may still hold output, so the loop goes round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            throw std::runtime_error("gunzip: cut short");
        }
    }
    inflateEnd(&z);
    return out;
}

HttpTransfer::HttpTransfer(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<HttpTransfer> HttpTransfer::Start(HttpRequest request) {
    GlobalInit();
    auto state = std::make_shared<State>();
    state->request = std::move(request);
    // The raw pointer stays valid because the destructor joins the worker before state_ is
    // released.
    State* s = state.get();
    state->worker = std::thread([s] {
        Perform(s->request, s->response, s->abort);
        {
            // Raising done under the mutex keeps Wait from missing the notification between
            // testing done and going to sleep.
            std::lock_guard lock(s->mutex);
            s->done = true;
        }
        s->cv.notify_all();
    });
    return std::unique_ptr<HttpTransfer>(new HttpTransfer(std::move(state)));
}

HttpTransfer::~HttpTransfer() {
    // Must precede the join, or destruction would wait for the request to run its full course.
    state_->abort = true;
    if (state_->worker.joinable()) state_->worker.join();
}

bool HttpTransfer::done() const {
    return state_->done.load();
}
// The reference points into State, so it must not outlive the transfer.
const HttpResponse& HttpTransfer::response() const {
    return state_->response;
}

void HttpTransfer::Wait() {
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [this] { return state_->done.load(); });
}

}  // namespace engine::platform
