/*
 * Runs shooter-serve as a child process for a test and reads back what nginx answered. Start
 * launches it and learns each URL from a file the launcher writes; the constructors of the derived
 * classes supply its arguments. Requests parses the access log afresh on each call. Reload and the
 * destructor signal the stored pid, which Start sets back to -1 when the child ends early.
 */
#include "tests/support/ContentServer.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>

namespace testing_support {

namespace {

std::string FirstLine(const std::filesystem::path& file) {
    std::string line;
    std::ifstream in(file);
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// `... "GET /path HTTP/1.1" 206 3000 "-" "curl"`: the request line, then status and bytes.
bool ParseLine(const std::string& line, LoggedRequest& out) {
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) return false;
    const std::string request = line.substr(open + 1, close - open - 1);
    // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters from 4.
    // With fewer than two spaces the path is empty.
    const size_t sp1 = request.find(' '), sp2 = request.rfind(' ');
    out.method = request.substr(0, sp1);
    out.path = sp1 == std::string::npos || sp2 <= sp1 ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
    char* end = nullptr;
    // strtol skips the blank after the quote and leaves end behind the status, where the byte
    // count follows; a byte count of "-" reads as 0.
    out.status = static_cast<int>(std::strtol(line.c_str() + close + 1, &end, 10));
    out.bytes = std::strtoll(end, nullptr, 10);
    return out.status > 0;
}

}  // namespace

void ServeProcess::Start(std::vector<std::string> args, bool content, bool events) {
    content_ = content, events_ = events;
    const auto urlFile = UrlFile(), eventsUrlFile = EventsUrlFile();
    args.insert(args.begin(), (BuildDir() / "bin/shooter-serve").string());
    args.insert(args.end(), {"--prefix", prefix().string()});
    if (content) args.insert(args.end(), {"--url-file", urlFile.string()});
    if (events) args.insert(args.end(), {"--events-url-file", eventsUrlFile.string()});
    pid_ = StartProgram(args, {.err = dir_ / "serve.out"});
    // The launcher writes each file whole (renamed into place) once nginx accepts connections,
    // the content URL last; one that gave up says why and ends.
    const auto& last = content ? urlFile : eventsUrlFile;
    bool ended = false;
    if (!WaitUntilReal(
            [&] {
                return std::filesystem::exists(last) || (ended = waitpid(pid_, nullptr, WNOHANG) == pid_);
            },
            60) ||
        ended) {
        // waitpid has reaped the child, so its pid may pass to another process and must not be
        // signalled again. After a timeout pid_ is kept, and the destructor still stops the child.
        if (ended) pid_ = -1;
        return;
    }
    if (content) url_ = FirstLine(urlFile);
    if (events) eventsUrl_ = FirstLine(eventsUrlFile);
}

ServeProcess::~ServeProcess() {
    StopProgram(pid_);
}

std::vector<LoggedRequest> ServeProcess::Requests() const {
    std::vector<LoggedRequest> out;
    std::ifstream in(prefix() / "logs/access.log");
    LoggedRequest r;
    for (std::string line; std::getline(in, line);)
        if (ParseLine(line, r)) out.push_back(r);
    return out;
}

std::vector<LoggedRequest> ServeProcess::Requests(const std::string& path, size_t atLeast) const {
    std::vector<LoggedRequest> out;
    auto take = [&] {
        // Each try reads the whole log again, so earlier matches must go or they would count
        // twice.
        out.clear();
        for (auto& r : Requests())
            if (r.path.substr(0, r.path.find('?')) == path) out.push_back(std::move(r));
        return out.size() >= atLeast;
    };
    // With atLeast 0 the first try already suffices. When the wait runs out, the fewer requests
    // found are returned.
    if (!take()) WaitUntilReal(take, 10);
    return out;
}

std::string ServeProcess::Output() const {
    return ReadFile(dir_ / "serve.out");
}

bool ServeProcess::Reload() {
    if (pid_ <= 0) return false;
    // The old files go before the signal: their return is what shows the reload is done, and
    // removing them later could delete the new ones.
    std::filesystem::remove(UrlFile());
    std::filesystem::remove(EventsUrlFile());
    kill(pid_, SIGHUP);
    // Written again once the old workers have gone.
    return WaitUntilReal(
        [&] {
            return (!content_ || std::filesystem::exists(UrlFile())) &&
                   (!events_ || std::filesystem::exists(EventsUrlFile()));
        },
        60);
}

ContentServer::ContentServer(const std::filesystem::path& root, Slow slow, int workers) {
    Start({"--root", root.string(), "--rate", std::to_string(slow.rateBytesPerSecond), "--delay-ms",
           std::to_string(slow.delayMs), "--workers", std::to_string(workers)},
          true, false);
}

EventsEndpoint::EventsEndpoint(int storePort, const std::string& ingestKey, Limits limits, int port) {
    // The password reaches the launcher in a file, as it does on a server.
    const auto key = dir() / "ingest.password";
    WriteFile(key, ingestKey + "\n");
    Start({"--events-store", "127.0.0.1:" + std::to_string(storePort), "--events-key-file", key.string(),
           "--events-port", std::to_string(port), "--events-rate", limits.rate, "--events-burst",
           std::to_string(limits.burst), "--events-max-body", limits.maxBody},
          false, true);
}

bool EventsEndpoint::Mend(const std::string& ingestKey) {
    // The launcher was given this path at the start, so the new password has to be in the file
    // before the reload.
    WriteFile(dir() / "ingest.password", ingestKey + "\n");
    return Reload();
}

int EventsEndpoint::port() const {
    const std::string& u = url();
    // The last colon is the port's, not the scheme's: a URL ending in ":8080/events" gives 8080.
    // An empty URL gives 0 without reaching stoi.
    const size_t colon = u.rfind(':'), slash = u.find('/', colon);
    return u.empty() ? 0 : std::stoi(u.substr(colon + 1, slash - colon - 1));
}

}  // namespace testing_support
