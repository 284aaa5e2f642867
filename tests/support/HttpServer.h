// A real HTTP server on 127.0.0.1 for tests and benchmarks: serves a directory (with Range and
// 416) or in-memory files, records every request, and injects faults per path: stall before the
// first byte, connection dropped mid-body, 416, 404, 500, 200 instead of 206, slow trickle.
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
    enum class Fault { None, Stall, DropMidBody, Always416, NotFound, ServerError, IgnoreRange, Trickle };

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

    std::string BaseUrl() const;
    int port() const;
    std::vector<Seen> Requests() const;
    int RequestCount(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
