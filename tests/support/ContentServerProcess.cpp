/*
 * Runs the content server as a child and learns its port from a file that the child writes. The
 * constructor starts the child, then polls that file; port_ stays 0 if no port arrives, which is
 * what ok() reports. The destructor ends the child through pid_ and removes the file.
 */
#include "tests/support/ContentServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/Harness.h"

namespace testing_support {

ContentServerProcess::ContentServerProcess(const std::filesystem::path& root) {
    const std::filesystem::path tree = root.empty() ? BuildDir() / "server" : root;
    const std::string bin = (BuildDir() / "bin/shooter-content-server").string();
    portFile_ =
        std::filesystem::temp_directory_path() / ("shooter-server-" + std::to_string(getpid()) + ".port");
    // A file left behind by an earlier run under the same pid would otherwise be taken for this
    // server's port.
    std::filesystem::remove(portFile_);
    pid_ = fork();
    if (pid_ == 0) {
        // Its "serving ..." line would land in the middle of a bench's table.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        execl(bin.c_str(), bin.c_str(), "--root", tree.c_str(), "--port", "0", "--port-file",
              portFile_.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
        std::ifstream in(portFile_);
        if (in >> port_ && port_ > 0) break;
        // ok() looks at port_ alone, so a rejected value must not stay in it.
        port_ = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ContentServerProcess::~ContentServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(portFile_);
}

}  // namespace testing_support
