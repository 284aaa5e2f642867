// The content server of this build (shooter-content-server, a child process) over a directory, on
// a free port of 127.0.0.1: started by the constructor, which waits in wall time for its port, and
// stopped by the destructor. Owned by the test; test thread only.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/Harness.h"

namespace testing_support {

class ContentServer {
public:
    explicit ContentServer(const std::filesystem::path& root);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // "http://127.0.0.1:PORT"; empty when the server did not come up.
    const std::string& url() const { return url_; }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::string url_;
};

}  // namespace testing_support
