// shooter-content-server: serves a directory over HTTP on 127.0.0.1 the way the game expects of
// any static server (nginx, a CDN): GET, "Range: bytes=N-" answered with 206, a start at or past
// the end answered with 416. --rate and --latency-ms make it a far, slow server for trying the
// game on a real network's terms. Used by ./dev run and by tests; single process, its own threads.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

httplib::Server* g_server = nullptr;

void OnSignal(int) {
    if (g_server) g_server->stop();
}

int Usage() {
    std::cerr
        << "usage: shooter-content-server --root DIR [--port N] [--port-file FILE] [--rate BYTES_PER_S]\n"
           "                              [--latency-ms MS]\n"
           "  serves DIR on 127.0.0.1; --port 0 picks a free port, written to FILE; --rate caps each\n"
           "  answer's speed and --latency-ms delays each answer\n";
    return 2;
}

// The file a (decoded) request path names, or nothing when it would leave the root.
std::optional<fs::path> Resolve(const fs::path& root, const std::string& urlPath) {
    const fs::path rel = fs::path(urlPath).relative_path().lexically_normal();
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    const fs::path file = root / rel;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::optional<uint64_t> RangeStart(const std::string& header) {
    if (header.rfind("bytes=", 0) != 0) return std::nullopt;
    try {
        return std::stoull(header.substr(6));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv) {
    fs::path root, portFile;
    int port = 0;
    long rate = 0, latencyMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--root") root = next();
        else if (a == "--port") port = std::atoi(next().c_str());
        else if (a == "--port-file") portFile = next();
        else if (a == "--rate")
            rate = std::atol(next().c_str());
        else if (a == "--latency-ms")
            latencyMs = std::atol(next().c_str());
        else return Usage();
    }
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec)) {
        std::cerr << "shooter-content-server: --root must name a directory\n";
        return Usage();
    }
    root = fs::canonical(root);

    httplib::Server server;
    server.Get(".*", [&root, rate, latencyMs](const httplib::Request& req, httplib::Response& res) {
        if (latencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs));
        auto file = Resolve(root, req.path);
        if (!file) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        const uint64_t size = fs::file_size(*file);
        const std::string range = req.get_header_value("Range");
        if (auto start = RangeStart(range); start && *start >= size) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
        // The server library cuts the body to the requested range and answers 206 itself.
        // A capped rate goes out in twentieths of a second's worth, one every 50 ms.
        const size_t slice = rate > 0 ? std::max<size_t>(1, static_cast<size_t>(rate) / 20) : SIZE_MAX;
        res.set_content_provider(size, "application/octet-stream",
                                 [in, slice](size_t offset, size_t length, httplib::DataSink& sink) {
                                     static thread_local std::vector<char> buf(1 << 20);
                                     if (slice != SIZE_MAX)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     const size_t n = std::min({length, buf.size(), slice});
                                     in->read(buf.data(), static_cast<std::streamsize>(n));
                                     const auto got = static_cast<size_t>(in->gcount());
                                     if (got == 0) return false;
                                     sink.write(buf.data(), got);
                                     return true;
                                 });
    });
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "shooter-content-server: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // The loop runs before anyone learns the port: the server library's stop() does nothing until
    // its accept loop has begun, so a SIGTERM caught earlier would be lost and the server would
    // never exit. Until the handlers are in place a signal ends the process the default way.
    std::thread loop([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!portFile.empty()) {
        const fs::path tmp = portFile.string() + ".tmp";
        std::ofstream(tmp) << bound << "\n";
        fs::rename(tmp, portFile);  // readers never see a half-written port
    }
    std::cerr << "shooter-content-server: serving " << root << " on http://127.0.0.1:" << bound << "\n";
    loop.join();
    return 0;
}
