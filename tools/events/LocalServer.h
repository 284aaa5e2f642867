// A ClickHouse server of our own on 127.0.0.1, for `./dev events` and the tests that need a
// real event store: its configuration, data and logs live in one directory, it listens on one
// loopback HTTP port and nothing else, and it is started from Debian's clickhouse-server
// package. The owner stops it by destroying the object (unless it was left running on purpose,
// as `shooter-events server` does). Owned by one thread.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace events {

class LocalServer {
public:
    // The command that runs a server with a configuration file appended, or empty when no
    // ClickHouse server is installed.
    static std::vector<std::string> ServerCommand();
    // Why there is none, with the package to install; empty when there is one.
    static std::string Missing();

    // Writes the configuration under `dir`, starts the server on `port` (0: a free one) and
    // waits up to `timeoutSeconds` of wall time for it to answer; a server left running keeps
    // going after this process ends (`detach`). Throws std::runtime_error with the server's
    // own last words when it does not come up.
    static std::unique_ptr<LocalServer> Start(const std::filesystem::path& dir, int port = 0,
                                              bool detach = false, double timeoutSeconds = 60);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // http://127.0.0.1:PORT/
    std::string url() const;
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Stops it (SIGTERM, then SIGKILL after `timeoutSeconds`); true when it ended.
    bool Stop(double timeoutSeconds = 30);
    // The same for a server started by an earlier process.
    static bool StopPid(pid_t pid, double timeoutSeconds = 30);

private:
    LocalServer() = default;
    pid_t pid_ = -1;
    int port_ = 0;
    bool detached_ = false;
};

}  // namespace events
