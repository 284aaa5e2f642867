#include "tools/events/LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Clock.h"
#include "tools/events/ClickHouse.h"
#include "tools/events/Process.h"

namespace fs = std::filesystem;

namespace events {

namespace {

// Deadlines on engine::Clock's steady seconds.
double After(double seconds) { return engine::Clock::SteadySeconds() + seconds; }
bool Before(double deadline) { return engine::Clock::SteadySeconds() < deadline; }

int FreePort() {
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
    if (port == 0) throw std::runtime_error("no free loopback port for ClickHouse");
    return port;
}

// Only the HTTP port, only on loopback, one user without a password that only 127.0.0.1 may
// use; caches sized for a developer's machine rather than a server's.
void WriteConfig(const fs::path& dir, int port) {
    const std::string d = fs::absolute(dir).string();
    std::ofstream out(dir / "config.xml");
    out << "<?xml version=\"1.0\"?>\n<clickhouse>\n"
        << "  <logger><level>warning</level><log>" << d << "/server.log</log><errorlog>" << d
        << "/server.err.log</errorlog><size>10M</size><count>2</count></logger>\n"
        << "  <http_port>" << port << "</http_port>\n"
        << "  <listen_host>127.0.0.1</listen_host>\n"
        << "  <path>" << d << "/data/</path>\n"
        << "  <tmp_path>" << d << "/data/tmp/</tmp_path>\n"
        << "  <user_files_path>" << d << "/data/user_files/</user_files_path>\n"
        << "  <format_schema_path>" << d << "/data/format_schemas/</format_schema_path>\n"
        << "  <mark_cache_size>67108864</mark_cache_size>\n"
        << "  <uncompressed_cache_size>67108864</uncompressed_cache_size>\n"
        << "  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>"
        << "<profile>default</profile><quota>default</quota></default></users>\n"
        << "  <profiles><default></default></profiles>\n"
        << "  <quotas><default></default></quotas>\n"
        << "  <default_profile>default</default_profile>\n"
        << "  <default_database>default</default_database>\n"
        << "</clickhouse>\n";
    if (!out) throw std::runtime_error("cannot write " + (dir / "config.xml").string());
}

bool Running(pid_t pid) {
    // Our own child is reaped here; anyone else's is only asked whether it exists.
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return false;
    if (r < 0 && errno == ECHILD) return kill(pid, 0) == 0;
    return true;
}

}  // namespace

std::vector<std::string> LocalServer::ServerCommand() {
    if (fs::path p = FindProgram("clickhouse-server"); !p.empty()) return {p.string()};
    if (fs::path p = FindProgram("clickhouse"); !p.empty()) return {p.string(), "server"};
    return {};
}

std::string LocalServer::Missing() {
    if (!ServerCommand().empty()) return {};
    return "no ClickHouse server installed (Debian package clickhouse-server: apt-get install clickhouse-server)";
}

std::unique_ptr<LocalServer> LocalServer::Start(const fs::path& dir, int port, bool detach, double timeoutSeconds) {
    auto command = ServerCommand();
    if (command.empty()) throw std::runtime_error(Missing());
    fs::create_directories(dir / "data");
    const auto deadline = After(timeoutSeconds);
    std::string lastWords;
    // A free port may be taken by someone else before the server binds it: try a few.
    for (int attempt = 0; attempt < (port == 0 ? 3 : 1); ++attempt) {
        auto server = std::unique_ptr<LocalServer>(new LocalServer());
        server->port_ = port ? port : FreePort();
        server->detached_ = detach;
        WriteConfig(dir, server->port_);
        auto argv = command;
        argv.push_back("--config-file=" + (fs::absolute(dir) / "config.xml").string());
        server->pid_ = Spawn(argv, dir / "server.out", detach);
        ClickHouse client(server->url(), 2);
        while (Before(deadline)) {
            if (!Running(server->pid_)) break;
            if (client.Alive()) return server;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        lastWords = Tail(dir / "server.err.log", 5) + Tail(dir / "server.out", 5);
        const bool exited = !Running(server->pid_);
        server->Stop(5);
        server->pid_ = -1;
        if (!exited) break;  // still starting after the whole wait: another try will not help
    }
    throw std::runtime_error("ClickHouse did not come up under " + dir.string() +
                             (lastWords.empty() ? std::string() : ":\n" + lastWords));
}

LocalServer::~LocalServer() {
    if (!detached_) Stop();
}

std::string LocalServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

bool LocalServer::Stop(double timeoutSeconds) {
    if (pid_ <= 0) return true;
    bool ended = StopPid(pid_, timeoutSeconds);
    pid_ = -1;
    return ended;
}

bool LocalServer::StopPid(pid_t pid, double timeoutSeconds) {
    if (pid <= 0 || !Running(pid)) return true;
    auto endsBy = [pid](double deadline) {
        while (Before(deadline)) {
            if (!Running(pid)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !Running(pid);
    };
    kill(pid, SIGTERM);
    if (endsBy(After(timeoutSeconds))) return true;
    kill(pid, SIGKILL);
    return endsBy(After(5));
}

}  // namespace events
