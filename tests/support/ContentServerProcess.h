// This build's shooter-content-server serving a server tree (by default the one the pack tool
// wrote into the build) on a free port of 127.0.0.1, for whole runs and benchmarks that download
// songs the way the game does. Started by the constructor, stopped with the object. Main thread.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testing_support {

class ContentServerProcess {
public:
    // Waits (wall time, up to 10 s) until the server has told its port; ok() says whether it did.
    explicit ContentServerProcess(const std::filesystem::path& root = {});
    ~ContentServerProcess();
    ContentServerProcess(const ContentServerProcess&) = delete;
    ContentServerProcess& operator=(const ContentServerProcess&) = delete;

    bool ok() const { return port_ > 0; }
    // "http://127.0.0.1:<port>", what --content-server takes.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path portFile_;
};

}  // namespace testing_support
