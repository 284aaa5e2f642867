// Runs an HTTP server library's accept loop on a thread of its own, for tests that serve from
// inside the test process. Returns once the loop is accepting: the library's stop() does nothing
// before that, and a stop lost that way leaves the loop (and the test's join) waiting forever.
// Templated on the server type so the library's header stays out of this one. Test thread only.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace testing_support {

template <class Server>
std::thread ListenOnThread(Server& server) {
    std::thread thread([&server] { server.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server.is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "test HTTP server: the accept loop did not start within 60 s\n");
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return thread;
}

}  // namespace testing_support
