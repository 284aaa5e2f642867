// The servers players meet, as the tests and benches start them: Debian's nginx on the repo's
// configuration (deploy/nginx, through shooter-serve, a child process), on free ports of
// 127.0.0.1. ContentServer serves a server tree (the slow mode's rate and delay are nginx's too);
// EventsEndpoint is the events endpoint in front of an event store. Each is started by its
// constructor, which waits in wall time for nginx to answer, and stopped by its destructor. What
// nginx answered is read back from its access log. Owned by the test; test thread only.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Harness.h"

namespace testing_support {

// One request as nginx logged it (the combined format): written once the answer has gone out.
struct LoggedRequest {
    std::string method, path;  // the path as asked, query included
    int status = 0;
    long long bytes = 0;  // body bytes sent
};

// shooter-serve run until the object goes, its prefix and URL files in a directory of its own.
class ServeProcess {
public:
    ServeProcess() = default;
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // Empty when nginx did not come up (the reason is in shooter-serve's output, see prefix()).
    const std::string& url() const { return url_; }
    const std::string& eventsUrl() const { return eventsUrl_; }
    // nginx's directory: conf/ as rendered, logs/access.log and logs/error.log.
    std::filesystem::path prefix() const { return dir_ / "nginx"; }
    // Every request logged so far.
    std::vector<LoggedRequest> Requests() const;
    // Requests logged for `path` (the query left out), waiting up to 10 s of wall time for at
    // least `atLeast` of them: nginx logs a request just after its last byte has gone out.
    std::vector<LoggedRequest> Requests(const std::string& path, size_t atLeast = 0) const;
    int RequestCount(const std::string& path, size_t atLeast = 0) const {
        return static_cast<int>(Requests(path, atLeast).size());
    }
    // shooter-serve's own words (why nginx did not come up).
    std::string Output() const;
    // Has shooter-serve render its configuration again and nginx take it on the same ports
    // (SIGHUP); true once it has, within 60 s of wall time.
    bool Reload();

protected:
    // Runs shooter-serve with `args` beside --prefix and the URL files of what it serves, and
    // waits for it; the URLs stay empty when it gives up.
    void Start(std::vector<std::string> args, bool content, bool events);
    const TempDir& dir() const { return dir_; }

private:
    std::filesystem::path UrlFile() const { return dir_ / "url"; }
    std::filesystem::path EventsUrlFile() const { return dir_ / "events-url"; }
    TempDir dir_;
    pid_t pid_ = -1;
    bool content_ = false, events_ = false;
    std::string url_, eventsUrl_;
};

class ContentServer : public ServeProcess {
public:
    struct Slow {
        long rateBytesPerSecond = 0;
        long delayMs = 0;
    };
    explicit ContentServer(const std::filesystem::path& root) : ContentServer(root, Slow{0, 0}) {}
    // `workers` nginx worker processes (one serves every test; a bench of its throughput wants more).
    ContentServer(const std::filesystem::path& root, Slow slow, int workers = 1);
    // "http://127.0.0.1:PORT", the game's content server address; empty when it did not come up.
};

// The endpoint's bounds per client: generous by default, so only a test about them meets them.
struct EndpointLimits {
    std::string rate = "10000r/s";
    int burst = 10000;
    std::string maxBody = "256k";
};

class EventsEndpoint : public ServeProcess {
public:
    using Limits = EndpointLimits;
    // In front of the store's HTTP port on 127.0.0.1, forwarding under `ingestKey`; `port` 0 is a
    // free one (a port given again puts an endpoint back where the game knows it).
    EventsEndpoint(int storePort, const std::string& ingestKey, Limits limits = {}, int port = 0);
    EventsEndpoint(int storePort, const std::string& ingestKey, int port)
        : EventsEndpoint(storePort, ingestKey, Limits{}, port) {}
    // "http://127.0.0.1:PORT/events"; empty when it did not come up.
    const std::string& url() const { return eventsUrl(); }
    int port() const;
    // The server mended: the ingest password it forwards under replaced, and nginx reloaded on
    // the same port, as an operator does. True once every request meets the new password.
    bool Mend(const std::string& ingestKey);
};

}  // namespace testing_support
