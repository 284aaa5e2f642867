/*
 * Runs nginx as a child process on a configuration rendered from templates. Start checks the
 * options, picks the ports, writes the configuration, forks nginx and polls until the wanted ports
 * accept connections, trying again when a port it picked was lost to another program. Reload
 * renders into the same directory, signals the master and waits until the old workers are gone;
 * Stop ends the child and reaps it. These methods share pid_, which is positive only while there
 * is an unreaped child, and Running is what keeps it so.
 */
#include "tools/serve/Nginx.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"

namespace fs = std::filesystem;

namespace serve {

namespace {

// Both the check in Start and the rendered load directive use this path, so they cannot disagree.
constexpr const char* kEchoModule = "/usr/lib/nginx/modules/ngx_http_echo_module.so";

fs::path FindNginx() {
    // The fixed places come first because /usr/sbin is often not on an ordinary user's PATH. An
    // empty path is returned when nginx is nowhere, and Start turns that into an error.
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
        if (access(p, X_OK) == 0) return p;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        for (std::string d; std::getline(dirs, d, ':');)
            if (!d.empty() && access((fs::path(d) / "nginx").c_str(), X_OK) == 0)
                return fs::path(d) / "nginx";
    }
    return {};
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed again so that nginx can bind the port, which means the port is merely likely to be free
// by then; Start handles the lost race.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    if (port == 0) throw std::runtime_error("no free port on 127.0.0.1");
    return port;
}

// The kernel completes a connection as soon as a socket listens, so true means the port is open,
// not that a request has been answered.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// Whether someone else holds `port` with a listening socket: what tells a port taken between
// FreePort and nginx's own bind (told by the kernel's answer, not by nginx's words).
bool PortTaken(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a socket nothing can be learned, and false makes Start give up rather than retry.
    if (fd < 0) return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // as nginx binds: TIME_WAIT is no holder
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EADDRINUSE;
    close(fd);
    return taken;
}

// Whether a user who is neither owner nor group of anything on the way may read the tree.
bool OthersMayRead(const fs::path& root) {
    struct stat st {};
    // The root itself needs read and search permission, the directories above it just search: a
    // parent with mode 0711 passes, one with 0700 fails. Files inside the tree are not looked at.
    if (stat(root.c_str(), &st) != 0 || (st.st_mode & (S_IROTH | S_IXOTH)) != (S_IROTH | S_IXOTH))
        return false;
    for (fs::path p = root.parent_path(); !p.empty(); p = p.parent_path()) {
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
        // The parent of "/" is "/" again, so without this break the loop would not end.
        if (p == p.root_path()) break;
    }
    return true;
}

// Started as root, nginx runs its workers as another user. `nobody` where it can read the tree
// (an endpoint alone reads no file); a tree under a private directory (a root-only home, a test's
// temporary folder) is served by its owner instead, since nobody else could read it.
std::string WorkerUser(const fs::path& root) {
    // Only root can hand workers to another user; for others the empty result makes Start leave
    // the user directive out.
    if (geteuid() != 0) return {};
    struct stat st {};
    const passwd* pw = root.empty() || OthersMayRead(root) ? getpwnam("nobody") : nullptr;
    uid_t uid = 0;
    gid_t gid = 0;
    if (pw) {
        // The ids are copied out at once because getpwuid below may reuse the storage pw points
        // to.
        uid = pw->pw_uid, gid = pw->pw_gid;
    } else if (stat(root.c_str(), &st) == 0) {
        uid = st.st_uid, gid = st.st_gid;
    }
    const passwd* user = getpwuid(uid);
    const group* grp = getgrgid(gid);
    if (!user || !grp) throw std::runtime_error("no user and group to run nginx's workers as");
    return std::string(user->pw_name) + " " + grp->gr_name;
}

// Returns the child's pid in the parent. A failed exec is not reported here: the child exits with
// 127, and Start sees it through Running.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& output) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start nginx");
    if (pid > 0) return pid;
    // nginx goes with whoever started it, even when that one is killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died between fork and prctl, no death signal will come any more, but the
    // parent pid has changed by then. The check must therefore follow the prctl.
    if (getppid() != parent) _exit(1);
    // The launcher waits for its stop signals blocked; nginx must get them.
    sigset_t none;
    sigemptyset(&none);
    // A signal mask survives exec, so it has to be cleared here in the child.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1), dup2(out, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit rather than exit, so that the child neither runs the parent's exit handlers nor
    // flushes its copied stream buffers.
    _exit(127);
}

// Milliseconds as seconds with exactly three decimals, built digit by digit to keep the leading
// zeros: 1250 gives "1.250" and 5 gives "0.005".
std::string Seconds(long ms) {
    std::ostringstream s;
    s << ms / 1000 << "." << (ms % 1000) / 100 << (ms % 100) / 10 << ms % 10;
    return s.str();
}

// Only the user who started nginx may read what is rendered: the endpoint's file holds the
// ingest password.
void WritePrivate(const fs::path& file, const std::string& text) {
    WriteAll(file, text);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

// Renders the configuration for the given ports into prefix/conf, which holds nothing else.
void WriteConfig(const Options& o, const fs::path& root, int port, int eventsPort) {
    const fs::path conf = o.prefix / "conf";
    // Emptied first, so that a site or delay file from an earlier rendering with other options is
    // not picked up again. The directory is closed to others before the first file with the
    // password goes in.
    fs::remove_all(conf);
    fs::create_directories(conf);
    fs::permissions(conf, fs::perms::owner_all, fs::perm_options::replace);
    // Render throws on a SHOOTER_ name missing here, so a new variable in a template needs an
    // entry in this map.
    std::map<std::string, std::string> vars{
        {"SHOOTER_PREFIX", o.prefix.string()},
        {"SHOOTER_CONF", conf.string()},
        {"SHOOTER_WORKERS", std::to_string(o.workers)},
        {"SHOOTER_LISTEN", "127.0.0.1:" + std::to_string(port)},
        {"SHOOTER_CONTENT_ROOT", root.string()},
        {"SHOOTER_RATE", std::to_string(o.rateBytesPerSecond)},
        {"SHOOTER_DELAY", Seconds(o.delayMs)},
        {"SHOOTER_ECHO_MODULE", kEchoModule},
        {"SHOOTER_EVENTS_LISTEN", "127.0.0.1:" + std::to_string(eventsPort)},
        {"SHOOTER_EVENTS_STORE", o.events.store},
        {"SHOOTER_EVENTS_INGEST_KEY", o.events.ingestKey},
        {"SHOOTER_EVENTS_MAX_BODY", o.events.maxBody},
        {"SHOOTER_EVENTS_RATE", o.events.rate},
        {"SHOOTER_EVENTS_BURST", std::to_string(o.events.burst)},
    };
    auto render = [&](const fs::path& from, const fs::path& to) {
        WritePrivate(to, Render(ReadAll(from), vars, from.string()));
    };
    render(o.conf / "nginx.conf", conf / "nginx.conf");
    fs::create_directories(conf / "sites");
    if (!root.empty())
        for (const auto& e : fs::directory_iterator(o.conf / "sites"))
            if (e.path().extension() == ".conf") render(e.path(), conf / "sites" / e.path().filename());
    if (!o.events.store.empty()) render(o.conf / "events/events.conf", conf / "sites/events.conf");
    for (const char* d : {"modules", "content.d", "events.d"}) fs::create_directories(conf / d);
    // The echo module is brought in just for the delay, so nginx can run without it being
    // installed otherwise.
    if (o.delayMs > 0) {
        render(o.conf / "slow/echo-module.conf", conf / "modules/echo.conf");
        render(o.conf / "slow/delay.conf", conf / "content.d/delay.conf");
    }
}

// Empty text fails too, which is how Invalid refuses a missing host, port, password or number.
bool AllOf(const std::string& text, const char* allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

}  // namespace

std::string Render(const std::string& text, const std::map<std::string, std::string>& vars,
                   const std::string& origin) {
    std::string out;
    size_t at = 0;
    // The search resumes behind the closing brace and inserted values go straight to out, so a
    // value that itself contains "${SHOOTER_" is not expanded. In "a ${SHOOTER_RATE} b" open is 2
    // and close is 16, the name is the 12 characters from 4, and the search goes on at 17.
    for (size_t open; (open = text.find("${SHOOTER_", at)) != std::string::npos;) {
        const size_t close = text.find('}', open);
        if (close == std::string::npos)
            throw std::runtime_error(origin + ": unclosed ${ at byte " + std::to_string(open));
        const std::string name = text.substr(open + 2, close - open - 2);
        auto it = vars.find(name);
        if (it == vars.end()) throw std::runtime_error(origin + ": no value for ${" + name + "}");
        out.append(text, at, open - at);
        out += it->second;
        at = close + 1;
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::string Invalid(const Options& o) {
    const EventsOptions& e = o.events;
    if (o.root.empty() && e.store.empty())
        return "nothing to serve: neither a content tree nor an event store";
    // Without a store no events site is rendered, so the remaining events options do not matter.
    if (e.store.empty()) return {};
    constexpr const char* kDigits = "0123456789";
    // Split at the last colon; a second one would land in the host part, where colons are not
    // allowed, so "a:b:80" is refused.
    const size_t colon = e.store.rfind(':');
    if (colon == std::string::npos || colon == 0 ||
        !AllOf(e.store.substr(0, colon),
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ||
        !AllOf(e.store.substr(colon + 1), kDigits))
        return "the event store must be given as host:port, not \"" + e.store + "\"";
    // Written as a bare word into the directive that sends it: nothing that could end it.
    if (!AllOf(e.ingestKey, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~"))
        return "the ingest password must be letters, digits and -._~ (the generated ones are)";
    // Despite its name, slash is the position of the "r": for "20r/s" it is 2, leaving "20" to be
    // checked as digits and "r/s" as the unit. A bare "r/s" fails for want of digits.
    const size_t slash = e.rate.find("r/");
    if (slash == std::string::npos || !AllOf(e.rate.substr(0, slash), kDigits) ||
        (e.rate.substr(slash) != "r/s" && e.rate.substr(slash) != "r/m"))
        return "the events rate must read like 20r/s or 600r/m, not \"" + e.rate + "\"";
    // At most one character may follow the digits. "256k" gives size "256" and 4 <= 3 + 1 passes;
    // "1mb" gives "1" and 3 > 2 is refused; "262144" has no suffix and is taken whole.
    const std::string size = e.maxBody.substr(0, e.maxBody.find_first_of("kKmM"));
    if (!AllOf(size, kDigits) || e.maxBody.size() > size.size() + 1)
        return "the largest events body must read like 262144, 256k or 1m, not \"" + e.maxBody + "\"";
    if (e.burst < 0) return "the events burst must not be negative";
    return {};
}

std::unique_ptr<Nginx> Nginx::Start(const Options& options) {
    if (std::string why = Invalid(options); !why.empty()) throw std::runtime_error(why);
    const fs::path nginx = FindNginx();
    if (nginx.empty())
        throw std::runtime_error("nginx is not installed (Debian package nginx; ./dev installs it)");
    if (options.delayMs > 0 && access(kEchoModule, R_OK) != 0)
        throw std::runtime_error(std::string("the delay needs nginx's echo module, ") + kEchoModule +
                                 " (Debian package libnginx-mod-http-echo)");
    std::error_code ec;
    if (!options.root.empty() && !fs::is_directory(options.root, ec))
        throw std::runtime_error("no server tree at " + options.root.string());
    Options o = options;
    // Made absolute because nginx resolves relative paths its own way, and because prefix_ is used
    // again later by LastWords and Reload.
    o.prefix = fs::absolute(o.prefix);
    // Links are resolved so that OthersMayRead walks the directories that really lead to the tree.
    const fs::path root = o.root.empty() ? fs::path() : fs::canonical(o.root);
    fs::create_directories(o.prefix / "logs");
    fs::create_directories(o.prefix / "temp");
    const std::string user = WorkerUser(root);
    // In the foreground nginx stays the process that was forked, so pid_ is its master. As a
    // daemon it would fork away, and Running would report it as ended.
    std::string global = "daemon off;";
    if (!user.empty()) global += " user " + user + ";";

    const bool content = !root.empty(), events = !o.events.store.empty();
    const bool anyFree = (content && o.port == 0) || (events && o.events.port == 0);
    std::string lastWords;
    // A free port may be taken by another program before nginx binds it: a few tries.
    for (int attempt = 0; attempt < (anyFree ? 5 : 1); ++attempt) {
        // The object owns the child from here on: an exception or the next attempt stops it
        // through the destructor.
        auto server = std::unique_ptr<Nginx>(new Nginx());
        server->prefix_ = o.prefix;
        server->root_ = root;
        if (content) server->port_ = o.port ? o.port : FreePort();
        if (events) server->eventsPort_ = o.events.port ? o.events.port : FreePort();
        WriteConfig(o, root, server->port_, server->eventsPort_);
        // Leaves LastWords with the errors of this attempt alone; nginx.out is appended to
        // instead.
        fs::remove(o.prefix / "logs/error.log", ec);
        server->pid_ = Spawn(
            {nginx.string(), "-p", o.prefix.string() + "/", "-e", (o.prefix / "logs/error.log").string(),
             "-c", (o.prefix / "conf/nginx.conf").string(), "-g", global},
            o.prefix / "logs/nginx.out");
        const double deadline = engine::Clock::SteadySeconds() + 30;
        // Running also reaps nginx if it dies at once, so a bad configuration ends the wait early
        // instead of after 30 seconds.
        while (engine::Clock::SteadySeconds() < deadline && server->Running()) {
            if ((!content || Accepts(server->port_)) && (!events || Accepts(server->eventsPort_)))
                return server;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The order matters here. The log is read before another attempt removes it, ended is
        // noted before Stop makes it true in every case, and the ports are probed after Stop,
        // since until then nginx itself could be the one holding them.
        lastWords = server->LastWords();
        const bool ended = !server->Running();
        server->Stop();
        const bool raced = (content && o.port == 0 && PortTaken(server->port_)) ||
                           (events && o.events.port == 0 && PortTaken(server->eventsPort_));
        // Another attempt is worth it only if nginx ended by itself and a port chosen here is now
        // held. A timeout or some other failure would just repeat.
        if (!ended || !raced) break;
    }
    throw std::runtime_error("nginx did not come up (" + (o.prefix / "logs").string() + "):\n" + lastWords);
}

Nginx::~Nginx() {
    Stop();
}

bool Nginx::Running() {
    // The guard matters beyond speed: waitpid with -1 would wait for any child of this process.
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the pid may be given to an unrelated process, so it is forgotten and later
        // calls cannot signal that one.
        pid_ = -1;
        return false;
    }
    return true;
}

std::string Nginx::LastWords() const {
    std::string text;
    for (const char* name : {"logs/error.log", "logs/nginx.out"}) {
        std::ifstream in(prefix_ / name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // At most five lines from each file: with 7 lines i starts at 2. The comparison comes
        // first because the unsigned subtraction would wrap for shorter files. A missing file adds
        // nothing.
        for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
            text += lines[i] + "\n";
    }
    return text;
}

// Finds the master's direct children by scanning /proc for processes whose parent is pid_.
std::vector<pid_t> Nginx::Workers() const {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (comm) state ppid ...": the parent is the second field after the name's bracket.
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // The name may itself contain spaces and brackets, so the last bracket is the one that
        // ends it. A process that vanished during the scan leaves an empty line and is skipped.
        const size_t bracket = stat.rfind(')');
        if (bracket == std::string::npos) continue;
        std::istringstream rest(stat.substr(bracket + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == pid_) out.push_back(std::stoi(name));
    }
    return out;
}

void Nginx::Reload(const Options& options) {
    if (std::string why = Invalid(options); !why.empty()) throw std::runtime_error(why);
    if (!Running()) throw std::runtime_error("nginx is not running");
    Options o = options;
    // Prefix, tree and ports stay those of Start, whatever the options say.
    o.prefix = prefix_;
    WriteConfig(o, root_, port_, eventsPort_);
    // Listed before the signal, since afterwards old and new workers could not be told apart.
    const std::vector<pid_t> before = Workers();
    kill(pid_, SIGHUP);
    const double deadline = engine::Clock::SteadySeconds() + 30;
    while (engine::Clock::SteadySeconds() < deadline && Running()) {
        const std::vector<pid_t> now = Workers();
        // Done when there are children and none of them is from before. With before {101}, {101,
        // 102} keeps waiting and {102} returns. An old worker finishes its open requests first, so
        // a long download delays this; if nginx refuses the configuration the old workers stay and
        // the wait runs out.
        bool oldGone = !now.empty();
        for (pid_t w : now)
            for (pid_t b : before) oldGone = oldGone && w != b;
        if (oldGone) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("nginx did not take the new configuration (" + (prefix_ / "logs").string() +
                             "):\n" + LastWords());
}

void Nginx::Stop() {
    // Makes a second call harmless, as when the destructor runs after an explicit Stop.
    if (!Running()) return;
    kill(pid_, SIGTERM);
    const double deadline = engine::Clock::SteadySeconds() + 10;
    while (engine::Clock::SteadySeconds() < deadline) {
        // Running has reaped the child and cleared pid_ by now, so nothing is left to do.
        if (!Running()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    // SIGKILL cannot be ignored, so this blocking wait is expected to be short; it keeps a zombie
    // from staying behind.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace serve
