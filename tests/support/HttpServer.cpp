/*
 * Answers HTTP requests on the loopback address from stored or on-disk bodies and spoils the
 * answers on demand. The constructor binds a port and starts the listening thread; Handle then
 * logs each request, takes a matching fault rule, waits out the latency and picks the answer. The
 * setters change this state from outside, with a mutex and a condition variable between the two
 * sides. Many bodies are sent by callbacks that run after Handle has returned, so these share
 * ownership of the body. Waiting and unending answers watch the stop flag, since the destructor
 * joins the thread.
 */
#include "tests/support/HttpServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/ServerThread.h"

namespace testing_support {

namespace {
// The default value means no fault, and TakeFault returns it when no rule matches. `times` counts
// down to 0, where the rule is spent but stays in the map.
struct FaultRule {
    HttpServer::Fault fault = HttpServer::Fault::None;
    size_t bytes = 1000;
    int times = -1;
};

// Start of "bytes=N-"; nothing for an absent or other form of Range.
std::optional<uint64_t> RangeStart(const std::string& header) {
    if (header.rfind("bytes=", 0) != 0) return std::nullopt;
    // stoull stops at the first character that is no digit, so "bytes=500-" and "bytes=500-999"
    // both give 500. It throws when there is no number or one too large.
    try {
        return std::stoull(header.substr(6));
    } catch (...) {
        return std::nullopt;
    }
}
}  // namespace

struct HttpServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex m;
    std::condition_variable cv;
    bool released = false;
    bool stopping = false;
    std::filesystem::path root;
    // Bodies are shared and constant: an answer under way holds its own pointer, so SetFile can
    // replace an entry without disturbing it.
    std::map<std::string, std::shared_ptr<const std::string>> files;
    std::map<std::string, FaultRule> faults;
    std::vector<Seen> seen;
    int latencyMs = 0;

    // Waits until ReleaseStalls or the server stops; false when it stops.
    bool WaitForRelease() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return released || stopping; });
        return !stopping;
    }
    bool Stopping() {
        std::lock_guard lock(m);
        return stopping;
    }

    // A body sent as a whole with its length.
    static void Whole(httplib::Response& res, int status, std::string body, const char* type) {
        res.status = status;
        res.set_content(std::move(body), type);
    }
    // A page under an error status, chunked so the server library does not turn it into a 416
    // when a Range came along.
    static void ErrorPage(httplib::Response& res, int status, std::string page) {
        res.status = status;
        // The library calls the provider after this function has returned, so the lambda keeps the
        // text alive. The first call writes the page from offset 0; the next finds the offset at
        // its end and finishes the chunks.
        auto text = std::make_shared<const std::string>(std::move(page));
        res.set_chunked_content_provider("text/html", [text](size_t offset, httplib::DataSink& sink) {
            if (offset < text->size())
                sink.write(text->data() + offset, text->size() - offset);
            else
                sink.done();
            return true;
        });
    }
    static std::string Noise(size_t n, uint32_t seed) {
        std::string out(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            out[i] = static_cast<char>(seed >> 24);
        }
        return out;
    }

    FaultRule TakeFault(const std::string& path) {
        std::lock_guard lock(m);
        // A rule for the exact path goes before the one under the empty key, which matches every
        // request. A spent rule is skipped, so with `times` 1 on "/a" the second request for "/a"
        // falls to the general rule if there is one.
        for (const std::string& key : {path, std::string()}) {
            auto it = faults.find(key);
            if (it == faults.end() || it->second.times == 0) continue;
            if (it->second.times > 0) --it->second.times;
            return it->second;
        }
        return {};
    }

    std::shared_ptr<const std::string> Body(const std::string& path) {
        {
            std::lock_guard lock(m);
            if (auto it = files.find(path); it != files.end()) return it->second;
        }
        if (root.empty()) return nullptr;
        // The leading slash goes, since joining an absolute path to root would discard root. Dots
        // are folded: "/a/../b" becomes "b", while "/../b" becomes "../b" and is refused below.
        const auto rel = std::filesystem::path(path.substr(1)).lexically_normal();
        if (rel.empty() || rel.string().starts_with("..")) return nullptr;
        std::ifstream in(root / rel, std::ios::binary);
        if (!in) return nullptr;
        return std::make_shared<const std::string>((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>());
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        const std::string range = req.get_header_value("Range");
        {
            std::lock_guard lock(m);
            // Logged before any fault or delay, so a test can see a request that is still stalled.
            seen.push_back({req.path, range});
        }
        // Taken once and by value: a later SetFault or ClearFaults doesn't change which fault this
        // answer gets.
        const FaultRule rule = TakeFault(req.path);
        int latency;
        {
            std::lock_guard lock(m);
            latency = latencyMs;
        }
        if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
        // A released stall goes on to the normal answer, as neither switch has a case for it; on a
        // stop the handler returns with nothing filled in.
        if (rule.fault == Fault::Stall && !WaitForRelease()) return;
        // These faults need no file, so they also work for paths that would otherwise give 404.
        switch (rule.fault) {
            case Fault::NotFound:
                return void(res.status = 404);
            case Fault::ServerError:
                return ErrorPage(res, 500, "<html>server error</html>");
            case Fault::Unavailable:
                return ErrorPage(res, 503, "<html>down for maintenance</html>");
            case Fault::PortalPage:
                return Whole(res, 200,
                             "<!DOCTYPE html><html><head><title>Sign in to the network</title></head><body>"
                             "<form action=\"/login\"><input name=\"room\"><button>Connect</button></form>"
                             "</body></html>",
                             "text/html");
            case Fault::Garbage:
                return Whole(res, 200, Noise(rule.bytes, 7), "application/octet-stream");
            case Fault::RedirectToFile:
                res.status = 302;
                res.set_header("Location", "file:///etc/hostname");
                return;
            case Fault::Endless:
                res.status = 200;
                res.set_content_provider("application/octet-stream",
                                         [this](size_t offset, httplib::DataSink& sink) {
                                             static const std::string block = Noise(64 * 1024, 11);
                                             (void)offset;
                                             // Returning false ends the transfer. Without this
                                             // check the answer would keep its thread busy for as
                                             // long as the client reads, and the destructor would
                                             // wait on it.
                                             if (Stopping()) return false;
                                             sink.write(block.data(), block.size());
                                             return true;
                                         });
                return;
            case Fault::HugeBody:
                res.status = 200;
                res.set_content_provider(rule.bytes, "application/octet-stream",
                                         [this](size_t, size_t length, httplib::DataSink& sink) {
                                             static const std::string block = Noise(64 * 1024, 13);
                                             if (Stopping()) return false;
                                             sink.write(block.data(), std::min(length, block.size()));
                                             return true;
                                         });
                return;
            default:
                break;
        }
        auto body = Body(req.path);
        if (!body) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        const auto start = RangeStart(range);
        // The file must exist even for Always416, because the answer names its size. A start equal
        // to the size is already out of range: of 100 bytes, 99 is served and 100 gets the 416.
        if (rule.fault == Fault::Always416 || (start && *start >= body->size())) {
            // With a page, as static servers and CDNs answer it.
            res.set_header("Content-Range", "bytes */" + std::to_string(body->size()));
            return ErrorPage(res, 416, "<html>416 Requested Range Not Satisfiable</html>");
        }
        switch (rule.fault) {
            case Fault::HalfFile:
                return Whole(res, 200, body->substr(0, body->size() / 2), "application/octet-stream");
            case Fault::WrongBytes: {
                std::string wrong = *body;
                // XOR with a nonzero value changes each byte it touches, here those at 0, 97, 194
                // and so on, so a body that isn't empty differs at least in its first byte.
                for (size_t i = 0; i < wrong.size(); i += 97) wrong[i] = static_cast<char>(wrong[i] ^ 0x5a);
                return Whole(res, 200, std::move(wrong), "application/octet-stream");
            }
            case Fault::CutNoLength: {
                // No length and no chunks: the body ends where the connection does.
                res.status = 200;
                const size_t cut = std::min(rule.bytes, body->size());
                res.set_content_provider("application/octet-stream",
                                         [body, cut](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= cut) return false;
                                             sink.write(body->data() + offset, cut - offset);
                                             return true;
                                         });
                return;
            }
            case Fault::HugeLength:
                res.status = 200;
                res.set_content_provider(size_t(64) << 30, "application/octet-stream",
                                         [body](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset >= body->size()) return false;
                                             sink.write(body->data() + offset, body->size() - offset);
                                             return true;
                                         });
                return;
            default:
                break;
        }
        if (rule.fault == Fault::IgnoreRange) {
            // Chunked, so the server library does not cut the body to the Range itself.
            res.status = 200;
            res.set_chunked_content_provider("application/octet-stream",
                                             [body](size_t offset, httplib::DataSink& sink) {
                                                 if (offset < body->size())
                                                     sink.write(body->data() + offset, body->size() - offset);
                                                 else
                                                     sink.done();
                                                 return true;
                                             });
            return;
        }
        if (body->empty()) {
            // The server library takes a provider of length 0 for one of unknown length and
            // would wait for it forever.
            res.set_content("", "application/octet-stream");
            return;
        }
        // One provider serves plain answers and three faults. Limits that don't apply get values
        // that change nothing: SIZE_MAX is never reached, and a trickle of 0 is off.
        const size_t limit = rule.fault == Fault::DropMidBody ? rule.bytes : SIZE_MAX;
        const size_t trickle = rule.fault == Fault::Trickle ? rule.bytes : 0;
        const size_t stallAt = rule.fault == Fault::StallMidBody ? rule.bytes : SIZE_MAX;
        // Counts the bytes of this answer, whereas `offset` is a position in the file and starts
        // further on for a Range. DropMidBody with 1000 therefore sends 1000 bytes after a start
        // of 5000 too, if the file has them.
        auto sent = std::make_shared<size_t>(0);
        res.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, limit, trickle, stallAt, sent](size_t offset, size_t length,
                                                        httplib::DataSink& sink) {
                if (*sent >= limit) return false;  // drop the connection mid-body
                if (*sent >= stallAt && !WaitForRelease()) return false;
                // Each piece ends at the nearest of the remaining length, the cut and the stall
                // point. With a stall at 1000 in a body of 5000, the first call sends 1000; the
                // second waits and then sends 4000.
                size_t n = std::min({length, limit - *sent, *sent < stallAt ? stallAt - *sent : SIZE_MAX});
                if (trickle) {
                    n = std::min(n, trickle);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    std::lock_guard lock(m);
                    if (stopping) return false;
                }
                sink.write(body->data() + offset, n);
                *sent += n;
                return true;
            });
    }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {
    // One request per connection: stopping never waits out a keep-alive.
    impl_->server.set_keep_alive_max_count(1);
    impl_->server.Get(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->Handle(req, res); });
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port < 0) throw std::runtime_error("test HTTP server: cannot bind a port on 127.0.0.1");
    // Connections made before the loop runs wait in the listen backlog.
    impl_->thread = ListenOnThread(impl_->server);
}

// The order matters: the flag goes up first, then waiting answers are woken to see it, then the
// server is told to stop, and only then is the thread joined. Joining with an answer still stalled
// would hang.
HttpServer::~HttpServer() {
    {
        std::lock_guard lock(impl_->m);
        impl_->stopping = true;
    }
    impl_->cv.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void HttpServer::ServeDirectory(std::filesystem::path root) {
    std::lock_guard lock(impl_->m);
    impl_->root = std::move(root);
}

// Keys are compared with the request path as it stands, so `path` must begin with a slash, such as
// "/a.bin". A later call replaces the body.
void HttpServer::SetFile(const std::string& path, std::string body) {
    std::lock_guard lock(impl_->m);
    impl_->files[path] = std::make_shared<const std::string>(std::move(body));
}

void HttpServer::SetFault(const std::string& path, Fault fault, size_t bytes, int times) {
    std::lock_guard lock(impl_->m);
    impl_->faults[path] = {fault, bytes, times};
    // A stall set after a release holds its requests again.
    if (fault == Fault::Stall || fault == Fault::StallMidBody) impl_->released = false;
}

// Requests already held by a stall stay held; only ReleaseStalls or the destructor lets them go.
void HttpServer::ClearFaults() {
    std::lock_guard lock(impl_->m);
    impl_->faults.clear();
}

void HttpServer::ReleaseStalls() {
    {
        std::lock_guard lock(impl_->m);
        impl_->released = true;
    }
    impl_->cv.notify_all();
}

void HttpServer::SetLatencyMs(int ms) {
    std::lock_guard lock(impl_->m);
    impl_->latencyMs = ms;
}

std::string HttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}
int HttpServer::port() const {
    // Written once in the constructor before the thread starts, so it is read without the lock.
    return impl_->port;
}

std::vector<HttpServer::Seen> HttpServer::Requests() const {
    std::lock_guard lock(impl_->m);
    return impl_->seen;
}

int HttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(impl_->m);
    int n = 0;
    for (const auto& s : impl_->seen)
        if (s.path == path) ++n;
    return n;
}

}  // namespace testing_support
