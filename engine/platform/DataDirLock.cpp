/*
 * Ties an exclusive flock to an object's lifetime: Acquire opens and locks the file, and the
 * object closes the descriptor when destroyed. The file itself stays on disk, so its presence
 * alone does not mean a game is running.
 */
#include "engine/platform/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::platform {

std::unique_ptr<DataDirLock> DataDirLock::Acquire(const std::filesystem::path& dir, std::string* why) {
    const std::filesystem::path file = dir / "shooter.lock";
    // O_CLOEXEC keeps the descriptor out of programs started by exec, where a copy would go on
    // holding the lock.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (why) *why = "cannot use the data directory " + dir.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (why) {
            *why = err == EWOULDBLOCK
                       ? "another game is already running on the data directory " + dir.string() +
                             " (it holds " + file.string() +
                             "); close it first, or give this one another --data-dir"
                       : "cannot lock the data directory " + dir.string() + ": " + std::strerror(err);
        }
        return nullptr;
    }
    return std::unique_ptr<DataDirLock>(new DataDirLock(fd, file));
}

DataDirLock::~DataDirLock() {
    ::close(fd_);  // closing the only descriptor releases the lock
}

}  // namespace engine::platform
