/*
 * Sets up and runs a private ClickHouse server for development and tests. Start makes the
 * directory, loads or generates the passwords, writes users.xml and config.xml, spawns the server
 * and polls it until it answers, trying another port if the process dies early. StartCluster does
 * this once per shard, with ports and passwords agreed beforehand. The returned object owns the
 * process: unless detached, its destructor stops it, first politely and then by force.
 */
#include "tools/events/LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Clock.h"
#include "tools/events/ClickHouse.h"
#include "tools/events/Process.h"

namespace fs = std::filesystem;

namespace events {

namespace {

// Two lowercase digits per byte, the high half first, so the byte 167 becomes "a7" and the whole
// digest 64 characters. This is the form WriteUsers puts into password_sha256_hex.
std::string Sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Letters and digits only, 32 of them: nothing that would need escaping in the XML files, and no
// blank, at which LoadOrMake would stop reading.
std::string NewPassword() {
    std::random_device rd;
    static const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string p;
    for (int i = 0; i < 32; ++i) p += alphabet[rd() % 62];
    return p;
}

// Only the owner may enter: the passwords, the data and the logs are nobody else's business.
void MakePrivateDir(const fs::path& dir) {
    // An existing directory is no error here, and the replace below then also takes away rights
    // that group and others had on it.
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
}

// Deadlines on engine::Clock's steady seconds.
double After(double seconds) { return engine::Clock::SteadySeconds() + seconds; }
bool Before(double deadline) { return engine::Clock::SteadySeconds() < deadline; }

// Only loopback; the users below; caches sized for a developer's machine rather than a server's.
void WriteConfig(const fs::path& dir, int port, const LocalServer::Options& o, const Passwords& pw) {
    // Absolute, so that the paths mean the same whatever directory the server resolves them from.
    const std::string d = fs::absolute(dir).string();
    std::ofstream out(dir / "config.xml");
    out << "<?xml version=\"1.0\"?>\n<yandex>\n"
        << "  <logger><level>warning</level><log>" << d << "/server.log</log><errorlog>" << d
        << "/server.err.log</errorlog><size>10M</size><count>2</count></logger>\n"
        << "  <http_port>" << port << "</http_port>\n";
    // Without a port the element is left out and the server listens on HTTP alone.
    if (o.tcpPort) out << "  <tcp_port>" << o.tcpPort << "</tcp_port>\n";
    out << "  <listen_host>127.0.0.1</listen_host>\n"
        << "  <path>" << d << "/data/</path>\n"
        << "  <tmp_path>" << d << "/data/tmp/</tmp_path>\n"
        << "  <user_files_path>" << d << "/data/user_files/</user_files_path>\n"
        << "  <format_schema_path>" << d << "/data/format_schemas/</format_schema_path>\n"
        << "  <mark_cache_size>67108864</mark_cache_size>\n"
        << "  <uncompressed_cache_size>67108864</uncompressed_cache_size>\n"
        << "  <users_config>" << d << "/users.xml</users_config>\n"
        << "  <default_profile>default</default_profile>\n"
        << "  <default_database>default</default_database>\n";
    // The cluster's name becomes an element name, so it must be valid as one. Each port makes a
    // shard with a single replica: two ports, two shards. The shards sign in to one another as
    // "default" with this server's admin password, which works only if all of them were given the
    // same set.
    if (!o.cluster.empty()) {
        out << "  <remote_servers><" << o.cluster << ">\n";
        for (int p : o.shardTcpPorts)
            out << "    <shard><replica><host>127.0.0.1</host><port>" << p
                << "</port><user>default</user><password>" << pw.admin << "</password></replica></shard>\n";
        out << "  </" << o.cluster << "></remote_servers>\n";
    }
    out << "</yandex>\n";
    // A stream that could not be opened stays failed through every write, so this one test after
    // the last of them catches it.
    if (!out) throw std::runtime_error("cannot write " + (dir / "config.xml").string());
}

// Inserts may not change a table (allow_ddl) nor reach past the shooter database, and wait for
// every shard of a cluster before answering, so a 200 means the rows are stored. Reports may
// only read (readonly also forbids url(), file() and the other table functions) and are cut off
// at 30 s. Every user comes from 127.0.0.1 only and is known by a password's digest alone.
void WriteUsers(const fs::path& dir, const Passwords& pw) {
    // The name serves as both opening and closing tag. The last argument is ready-made XML that
    // limits the user to certain databases; empty means no such limit.
    auto user = [](const char* name, const std::string& password, const char* profile,
                   const char* databases) {
        std::string u = std::string("    <") + name + "><password_sha256_hex>" + Sha256Hex(password) +
                        "</password_sha256_hex><networks><ip>127.0.0.1</ip></networks><profile>" + profile +
                        "</profile><quota>default</quota>" + databases + "</" + name + ">\n";
        return u;
    };
    std::ofstream out(dir / "users.xml");
    // The reader profile sets unquoted 64-bit integers because ClickHouse::Rows cannot ask for
    // them as a read-only user. Without it counts would arrive as strings, and the report's
    // conversions to integers would throw.
    out << "<?xml version=\"1.0\"?>\n<yandex>\n  <profiles>\n"
        << "    <default><max_memory_usage>8000000000</max_memory_usage></default>\n"
        << "    <ingest><allow_ddl>0</allow_ddl><insert_distributed_sync>1</insert_distributed_sync>"
        << "<max_memory_usage>2000000000</max_memory_usage></ingest>\n"
        << "    <reader><readonly>1</readonly><max_execution_time>30</max_execution_time>"
        << "<output_format_json_quote_64bit_integers>0</output_format_json_quote_64bit_integers>"
        << "<max_memory_usage>8000000000</max_memory_usage></reader>\n"
        << "  </profiles>\n  <users>\n"
        << user("default", pw.admin, "default", "")
        << user("ingest", pw.ingest, "ingest",
                "<allow_databases><database>shooter</database></allow_databases>")
        << user("reader", pw.reader, "reader", "")
        << "  </users>\n  <quotas><default></default></quotas>\n</yandex>\n";
    if (!out) throw std::runtime_error("cannot write " + (dir / "users.xml").string());
}

// For a child, waitpid gives 0 while it runs and its pid once it has ended, which also removes the
// zombie. Asked again later, it fails with ECHILD and the question goes to kill with signal 0,
// which sends nothing and only tests the pid.
bool Running(pid_t pid) {
    // Our own child is reaped here; anyone else's is only asked whether it exists.
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return false;
    if (r < 0 && errno == ECHILD) return kill(pid, 0) == 0;
    return true;
}

}  // namespace

// Start appends the configuration option to the end, so the combined clickhouse program must
// already have its "server" word in front.
std::vector<std::string> LocalServer::ServerCommand() {
    if (fs::path p = FindProgram("clickhouse-server"); !p.empty()) return {p.string()};
    if (fs::path p = FindProgram("clickhouse"); !p.empty()) return {p.string(), "server"};
    return {};
}

std::string LocalServer::Missing() {
    if (!ServerCommand().empty()) return {};
    return "no ClickHouse server installed (Debian package clickhouse-server: apt-get install "
           "clickhouse-server)";
}

Passwords Passwords::LoadOrMake(const fs::path& secretsDir) {
    MakePrivateDir(secretsDir);
    // A file that is missing, unreadable or empty gets a new password; otherwise the stored one is
    // kept, so clients set up earlier still get in after a restart. Reading with >> drops the line
    // end.
    auto one = [&](const char* name) {
        const fs::path file = secretsDir / (std::string(name) + ".password");
        std::string p;
        if (std::ifstream in(file); in) in >> p;
        if (p.empty()) {
            p = NewPassword();
            {
                // The inner block closes the file before its mode is narrowed. Until then the
                // directory's own mode keeps others out.
                std::ofstream out(file, std::ios::trunc);
                out << p << "\n";
                if (!out) throw std::runtime_error("cannot write " + file.string());
            }
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        }
        return p;
    };
    // Braces evaluate from left to right and must follow the order of the fields: admin, ingest,
    // reader. The admin password belongs to the user called "default".
    return {one("admin"), one("ingest"), one("reader")};
}

// Binding to port 0 lets the kernel choose, and getsockname tells what it chose. The socket is
// closed before returning, so the port is free at that moment but not reserved; Start allows for
// losing it. Any failed step leaves port at 0 and ends in the exception.
int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) close(fd);
    if (port == 0) throw std::runtime_error("no free loopback port");
    return port;
}

std::unique_ptr<LocalServer> LocalServer::Start(const fs::path& dir, int port, bool detach,
                                                double timeoutSeconds) {
    Options o;
    o.port = port;
    o.detach = detach;
    o.timeoutSeconds = timeoutSeconds;
    return Start(dir, o);
}

std::vector<std::unique_ptr<LocalServer>> LocalServer::StartCluster(const fs::path& dir,
                                                                    const std::string& name, int shards) {
    MakePrivateDir(dir);
    Options o;
    o.cluster = name;
    o.secretsDir = (dir / "secrets").string();
    // All native ports are picked before the first start, because each server's configuration
    // lists every shard.
    for (int i = 0; i < shards; ++i) o.shardTcpPorts.push_back(FreeLoopbackPort());
    std::vector<std::unique_ptr<LocalServer>> out;
    for (int i = 0; i < shards; ++i) {
        o.tcpPort = o.shardTcpPorts[static_cast<size_t>(i)];
        // If a later shard fails to start, the vector is destroyed on the way out and stops the
        // ones already running.
        out.push_back(Start(dir / ("shard" + std::to_string(i + 1)), o));
    }
    return out;
}

std::unique_ptr<LocalServer> LocalServer::Start(const fs::path& dir, const Options& o) {
    auto command = ServerCommand();
    if (command.empty()) throw std::runtime_error(Missing());
    MakePrivateDir(dir);
    fs::create_directories(dir / "data");
    const Passwords pw =
        Passwords::LoadOrMake(o.secretsDir.empty() ? dir / "secrets" : fs::path(o.secretsDir));
    WriteUsers(dir, pw);
    // One deadline for all attempts together, so retries do not lengthen the wait the caller asked
    // for.
    const auto deadline = After(o.timeoutSeconds);
    std::string lastWords;
    // A free port may be taken by someone else before the server binds it: try a few.
    for (int attempt = 0; attempt < (o.port == 0 ? 3 : 1); ++attempt) {
        // The constructor is private, which rules out make_unique.
        auto server = std::unique_ptr<LocalServer>(new LocalServer());
        server->port_ = o.port ? o.port : FreeLoopbackPort();
        server->detached_ = o.detach;
        server->passwords_ = pw;
        // Written anew on each attempt, since the HTTP port may have changed.
        WriteConfig(dir, server->port_, o, pw);
        auto argv = command;
        argv.push_back("--config-file=" + (fs::absolute(dir) / "config.xml").string());
        server->pid_ = Spawn(argv, dir / "server.out", o.detach);
        ClickHouse client(server->url(), 2);
        while (Before(deadline)) {
            // Looked at before asking for an answer, so a server that died at once ends the wait
            // instead of using up the deadline.
            if (!Running(server->pid_)) break;
            if (client.Alive()) return server;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Read before Stop, so that what the server writes while shutting down does not push out
        // the reason for the failure.
        lastWords = Tail(dir / "server.err.log", 5) + Tail(dir / "server.out", 5);
        // Must be asked before Stop, after which the process has normally ended in either case.
        const bool exited = !Running(server->pid_);
        server->Stop(5);
        server->pid_ = -1;
        if (!exited) break;  // still starting after the whole wait: another try will not help
    }
    throw std::runtime_error("ClickHouse did not come up under " + dir.string() +
                             (lastWords.empty() ? std::string() : ":\n" + lastWords));
}

// After an explicit Stop pid_ is -1, so this second call returns at once.
LocalServer::~LocalServer() {
    if (!detached_) Stop();
}

std::string LocalServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

bool LocalServer::Stop(double timeoutSeconds) {
    if (pid_ <= 0) return true;
    bool ended = StopPid(pid_, timeoutSeconds);
    // Forgotten whatever the outcome: a later call must not signal a number the system may have
    // given to another process.
    pid_ = -1;
    return ended;
}

// Can take up to timeoutSeconds plus 5: the second wait is for the kernel to remove a process that
// was killed. Zero and negative pids are turned away first, because kill would take them for
// process groups.
bool LocalServer::StopPid(pid_t pid, double timeoutSeconds) {
    if (pid <= 0 || !Running(pid)) return true;
    auto endsBy = [pid](double deadline) {
        while (Before(deadline)) {
            if (!Running(pid)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Asked once more after the deadline, so an exit during the last sleep still counts.
        return !Running(pid);
    };
    kill(pid, SIGTERM);
    if (endsBy(After(timeoutSeconds))) return true;
    kill(pid, SIGKILL);
    return endsBy(After(5));
}

}  // namespace events
