// A ClickHouse server of our own on 127.0.0.1, for `./dev events` and the tests that need a
// real event store: its configuration, data, logs and passwords live in one directory only its
// owner may enter, it listens on loopback only (HTTP, and the native port when it is part of a
// cluster), and it is started from Debian's clickhouse-server package. Three users, each with a
// generated password: "default" (the operator's: schema, maintenance, the cluster's own queries),
// "ingest" (inserts; no DDL, the shooter database only) and "reader" (read-only, no table
// functions, 30 s per query). The owner stops it by destroying the object (unless it was left
// running on purpose, as `shooter-events server` does). Owned by one thread.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace events {

// The generated passwords of the three users, kept in `<dir>/secrets/` (mode 0600).
struct Passwords {
    std::string admin, ingest, reader;
    // Reads them from `secretsDir`, making (and writing) any that is missing.
    static Passwords LoadOrMake(const std::filesystem::path& secretsDir);
};

class LocalServer {
public:
    struct Options {
        int port = 0;  // HTTP; 0: a free one
        bool detach = false;
        double timeoutSeconds = 60;
        // Part of a cluster: its native port (the shards talk through it) and the cluster named
        // with every shard's native port, this one's included. Empty: a server on its own.
        int tcpPort = 0;
        std::string cluster;
        std::vector<int> shardTcpPorts;
        // Shared by every server of a cluster; empty: those of `<dir>/secrets/`.
        std::string secretsDir;
    };

    // The command that runs a server with a configuration file appended, or empty when no
    // ClickHouse server is installed.
    static std::vector<std::string> ServerCommand();
    // Why there is none, with the package to install; empty when there is one.
    static std::string Missing();

    // Writes the configuration under `dir` (made private to this user), starts the server and
    // waits up to `timeoutSeconds` of wall time for it to answer; a server left running keeps
    // going after this process ends (`detach`). Throws std::runtime_error with the server's own
    // last words when it does not come up.
    static std::unique_ptr<LocalServer> Start(const std::filesystem::path& dir, const Options& options);
    static std::unique_ptr<LocalServer> Start(const std::filesystem::path& dir, int port = 0,
                                              bool detach = false, double timeoutSeconds = 60);
    // `shards` servers under `dir`/shard1.. forming the cluster `name`, sharing one set of passwords.
    static std::vector<std::unique_ptr<LocalServer>> StartCluster(const std::filesystem::path& dir,
                                                                  const std::string& name, int shards);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // http://127.0.0.1:PORT/
    std::string url() const;
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const Passwords& passwords() const { return passwords_; }
    // Stops it (SIGTERM, then SIGKILL after `timeoutSeconds`); true when it ended.
    bool Stop(double timeoutSeconds = 30);
    // The same for a server started by an earlier process.
    static bool StopPid(pid_t pid, double timeoutSeconds = 30);

private:
    LocalServer() = default;
    pid_t pid_ = -1;
    int port_ = 0;
    bool detached_ = false;
    Passwords passwords_;
};

// A free TCP port on 127.0.0.1, as the kernel hands one out.
int FreeLoopbackPort();

}  // namespace events
