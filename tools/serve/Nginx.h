// Debian's nginx on the configuration kept in deploy/nginx: the templates rendered into a
// directory of their own (conf/, logs/, temp/, the pid file), nginx started in the foreground on
// loopback ports, and stopped with this object. It serves the content tree, the events endpoint
// in front of an event store, or both. Works as any user: as root the workers drop to `nobody`
// when it may read the tree (or there is none), else to the tree's owner. Owned by one thread.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace serve {

// The events endpoint (deploy/nginx/events/events.conf) in front of a store. The ingest password
// goes into the rendered file alone (conf/ is private to the user who started nginx), never onto
// a command line.
struct EventsOptions {
    std::string store;             // the store's HTTP address, host:port; empty: no endpoint
    std::string ingestKey;         // the ingest user's password
    int port = 0;                  // 0: a free one
    std::string maxBody = "256k";  // the largest body taken, in nginx's size form
    std::string rate = "20r/s";    // requests a second (r/s) or a minute (r/m) per client address
    int burst = 40;                // requests over the rate taken at once before 429s
};

struct Options {
    std::filesystem::path root;    // the server tree (holds shooter/); empty: no content server
    std::filesystem::path prefix;  // nginx's own directory; made when missing
    std::filesystem::path conf;    // the templates (deploy/nginx)
    int port = 0;                  // 0: a free one
    long rateBytesPerSecond = 0;   // the slow mode's cap on each answer (0: none)
    long delayMs = 0;              // the slow mode's wait before each answer (0: none)
    int workers = 1;
    EventsOptions events;
};

// Why `o` cannot be rendered into a configuration nginx reads as meant (a value with characters
// that would end its directive, a rate or size nginx does not know, nothing to serve); empty
// when it can.
std::string Invalid(const Options& o);

// "${NAME}" replaced by vars[NAME] for every NAME that starts with SHOOTER_; throws
// std::runtime_error naming a SHOOTER_ variable the map lacks (nginx's own $variables stay).
std::string Render(const std::string& text, const std::map<std::string, std::string>& vars,
                   const std::string& origin);

class Nginx {
public:
    // Throws std::runtime_error with the reason (nginx or its echo module not installed, a tree
    // that is not there, options Invalid() refuses, nginx's own last words when it does not come
    // up within 30 s).
    static std::unique_ptr<Nginx> Start(const Options& options);
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    // The content server: its port and base URL (the part before /shooter/); 0 and empty when
    // no tree is served.
    int port() const { return port_; }
    std::string url() const { return port_ ? "http://127.0.0.1:" + std::to_string(port_) : ""; }
    // The events endpoint's port and the URL the game posts to; 0 and empty without one.
    int eventsPort() const { return eventsPort_; }
    std::string eventsUrl() const {
        return eventsPort_ ? "http://127.0.0.1:" + std::to_string(eventsPort_) + "/events" : "";
    }
    pid_t pid() const { return pid_; }
    // False once nginx has ended by itself (reaped here).
    bool Running();
    // nginx's error log, its last lines.
    std::string LastWords() const;
    // Renders the configuration again from `options` on the same ports (a mended password, say)
    // and has nginx take it without closing its ports; returns once every worker of the old
    // configuration has gone, so each request after it meets the new one. Throws
    // std::runtime_error with nginx's last words when it does not take it within 30 s (nginx
    // then goes on with the old configuration).
    void Reload(const Options& options);
    // Ends it (SIGTERM, then SIGKILL after 10 s).
    void Stop();

private:
    Nginx() = default;
    std::vector<pid_t> Workers() const;
    pid_t pid_ = -1;
    int port_ = 0;
    int eventsPort_ = 0;
    std::filesystem::path prefix_, root_;
};

}  // namespace serve
