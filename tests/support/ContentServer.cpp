#include "tests/support/ContentServer.h"

namespace testing_support {

ContentServer::ContentServer(const std::filesystem::path& root) {
    const auto portFile = dir_ / "port";
    pid_ = StartProgram({(BuildDir() / "bin/shooter-content-server").string(), "--root", root.string(),
                         "--port", "0", "--port-file", portFile.string()});
    // The server writes the file whole (renamed into place) once it accepts connections.
    if (!WaitUntilReal([&] { return std::filesystem::exists(portFile); }, 60)) return;
    std::string port = ReadFile(portFile);
    while (!port.empty() && (port.back() == '\n' || port.back() == ' ')) port.pop_back();
    if (!port.empty()) url_ = "http://127.0.0.1:" + port;
}

ContentServer::~ContentServer() {
    StopProgram(pid_);
}

}  // namespace testing_support
