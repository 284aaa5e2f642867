#include "tests/support/ContentServer.h"

#include <fstream>

namespace testing_support {

ContentServer::ContentServer(const std::filesystem::path& root, Slow slow) {
    const auto urlFile = dir_ / "url";
    pid_ =
        StartProgram({(BuildDir() / "bin/shooter-serve").string(), "--root", root.string(), "--prefix",
                      prefix().string(), "--url-file", urlFile.string(), "--rate",
                      std::to_string(slow.rateBytesPerSecond), "--delay-ms", std::to_string(slow.delayMs)});
    // The launcher writes the file whole (renamed into place) once nginx accepts connections.
    if (!WaitUntilReal([&] { return std::filesystem::exists(urlFile); }, 60)) return;
    std::string url = ReadFile(urlFile);
    while (!url.empty() && (url.back() == '\n' || url.back() == ' ')) url.pop_back();
    url_ = url;
}

ContentServer::~ContentServer() {
    StopProgram(pid_);
}

int ContentServer::RequestCount(const std::string& path) const {
    std::ifstream in(prefix() / "logs/access.log");
    const std::string needle = "\"GET " + path + " ";
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace testing_support
