// Debian's nginx on the configuration kept in deploy/nginx: the templates rendered into a
// directory of their own (conf/, logs/, temp/, the pid file), nginx started in the foreground on
// a loopback port, and stopped with this object. Works as any user: as root the workers drop to
// `nobody` when it may read the tree, else to the tree's owner. Owned by one thread.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace serve {

struct Options {
    std::filesystem::path root;    // the server tree (holds shooter/)
    std::filesystem::path prefix;  // nginx's own directory; made when missing
    std::filesystem::path conf;    // the templates (deploy/nginx)
    int port = 0;                  // 0: a free one
    long rateBytesPerSecond = 0;   // the slow mode's cap on each answer (0: none)
    long delayMs = 0;              // the slow mode's wait before each answer (0: none)
    int workers = 1;
};

// "${NAME}" replaced by vars[NAME] for every NAME that starts with SHOOTER_; throws
// std::runtime_error naming a SHOOTER_ variable the map lacks (nginx's own $variables stay).
std::string Render(const std::string& text, const std::map<std::string, std::string>& vars,
                   const std::string& origin);

class Nginx {
public:
    // Throws std::runtime_error with the reason (nginx or its echo module not installed, a tree
    // that is not there, nginx's own last words when it does not come up within 30 s).
    static std::unique_ptr<Nginx> Start(const Options& options);
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    pid_t pid() const { return pid_; }
    // False once nginx has ended by itself (reaped here).
    bool Running();
    // nginx's error log, its last lines.
    std::string LastWords() const;
    // Ends it (SIGTERM, then SIGKILL after 10 s).
    void Stop();

private:
    Nginx() = default;
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path prefix_;
};

}  // namespace serve
