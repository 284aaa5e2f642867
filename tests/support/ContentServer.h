// The content server as players meet it: Debian's nginx on the repo's configuration
// (deploy/nginx, through shooter-serve, a child process) over a server tree, on a free port of
// 127.0.0.1. Started by the constructor, which waits in wall time for nginx to answer; stopped by
// the destructor. The slow mode's rate and delay are nginx's too. Owned by the test; test thread
// only.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/Harness.h"

namespace testing_support {

class ContentServer {
public:
    struct Slow {
        long rateBytesPerSecond = 0;
        long delayMs = 0;
    };
    explicit ContentServer(const std::filesystem::path& root) : ContentServer(root, Slow{0, 0}) {}
    ContentServer(const std::filesystem::path& root, Slow slow);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // "http://127.0.0.1:PORT"; empty when the server did not come up.
    const std::string& url() const { return url_; }
    // nginx's directory: conf/ as rendered, logs/access.log and logs/error.log.
    std::filesystem::path prefix() const { return dir_ / "nginx"; }
    // Requests nginx has logged for `path` (the access log is written as each one ends).
    int RequestCount(const std::string& path) const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::string url_;
};

}  // namespace testing_support
