// A real HTTP server on 127.0.0.1 for tests and benchmarks: serves a directory (with Range and
// 416) or in-memory files, records every request, and injects faults per path: stalls before and
// after the first bytes, connections dropped mid-body (with and without a length), wrong, half,
// garbage, endless and huge bodies, a captive portal's page, a length far past the body, 416, 404, 500,
// 503, 200 instead of 206, a redirect to file://, a slow trickle, and a delay before every answer.
// Owned by the test; runs its own threads; every member may be called from any thread.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class HttpServer {
public:
    enum class Fault {
        None,
        Stall,         // no answer until ReleaseStalls
        StallMidBody,  // `bytes` of the body, then nothing until ReleaseStalls
        DropMidBody,   // `bytes` of the body under its full length, then the connection closes
        CutNoLength,   // `bytes` of the body with no length given, then the connection closes
        HalfFile,      // 200 with the first half of the file as the whole body
        WrongBytes,    // 200 with a body of the right length and other bytes
        Garbage,       // 200 with `bytes` of noise
        PortalPage,    // 200 with an HTML sign-in page, as a captive portal answers
        Endless,       // 200 with a body of noise that never ends
        HugeLength,    // 200 announcing 64 GiB, then the file and a closed connection
        HugeBody,      // 200 announcing `bytes` and sending noise until then or a hang-up
        Always416,
        NotFound,
        ServerError,     // 500 with a page
        Unavailable,     // 503 with a page
        IgnoreRange,     // 200 and the whole file in answer to a Range
        Trickle,         // `bytes` per 10 ms
        RedirectToFile,  // 302 to a file:// URL on this machine
    };

    struct Seen {
        std::string path;
        std::string range;  // the Range header, empty when absent
    };

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Files are looked up in memory first, then under the directory.
    void ServeDirectory(std::filesystem::path root);
    void SetFile(const std::string& path, std::string body);
    // `path` "" applies the fault to every request. DropMidBody sends `bytes` of the body and then
    // closes the connection; Trickle sends `bytes` per 10 ms. A fault may be limited to the first
    // `times` requests (-1: forever).
    void SetFault(const std::string& path, Fault fault, size_t bytes = 1000, int times = -1);
    void ClearFaults();
    // Lets every stalled request go on (as if the server woke up), until a Stall is set again.
    void ReleaseStalls();
    // Every answer waits this long first (a far server); 0 = none.
    void SetLatencyMs(int ms);

    std::string BaseUrl() const;
    int port() const;
    std::vector<Seen> Requests() const;
    int RequestCount(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
