// One game per data directory: the running game holds an exclusive lock on "shooter.lock" there
// (flock, released by the kernel however the process ends), and a second game on the same
// directory is refused at start instead of sharing the profile and the download cache with it.
// Owned by the app for the whole run. Main thread only.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace engine::platform {

class DataDirLock {
public:
    // Takes the lock of `dir` (which must exist). Null with `why` set when another process holds
    // it or the lock file cannot be made; `why` names the directory either way.
    static std::unique_ptr<DataDirLock> Acquire(const std::filesystem::path& dir, std::string* why);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    DataDirLock(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}
    int fd_;
    std::filesystem::path file_;
};

}  // namespace engine::platform
