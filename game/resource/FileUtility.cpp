/*
 * Turns relative names into paths under two process-wide roots and does the blocking file work on
 * them: read, write, delete, rename, flush. The roots have to be set before relative paths are
 * asked for. Text that must survive a crash goes through a sibling temporary file, a flush and a
 * rename. The same routine runs behind a queue on one background thread, where a newer text for a
 * waiting path replaces the older one. Failures come back as false or an empty optional, or are
 * dropped where the caller has nothing to decide.
 */
#include "game/resource/FileUtility.h"

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "game/base/GunGameLog.h"

namespace fs = std::filesystem;

namespace {
// No lock guards the two roots, so set them before another thread asks for a path.
fs::path g_streaming;
fs::path g_persistent;

// Adds the owner's write bit and keeps the others, so 0444 becomes 0644. An error is dropped here
// because the write, delete or rename that follows reports its own.
void MakeWritable(const fs::path& p) {
    std::error_code ec;
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
}
}  // namespace

void FileUtility::SetStreamingAssetsRoot(fs::path root) {
    g_streaming = std::move(root);
}
void FileUtility::SetPersistentRoot(fs::path root) {
    g_persistent = std::move(root);
}

std::string FileUtility::GetStreamingAssetsFilePath(std::string_view assetPath) {
    if (assetPath.empty()) return g_streaming.string();
    // The path operator puts in a separator only where one is needed, and an absolute assetPath
    // replaces the root altogether.
    return (g_streaming / fs::path(std::string(assetPath))).string();
}

std::string FileUtility::GetWritablePath(std::string_view relativeFilePath) {
    return g_persistent.string() + "/" + std::string(relativeFilePath);
}

std::string FileUtility::GetPersistentPath() {
    return g_persistent.string() + "/";
}

// An empty optional means no path or a file that would not open; an empty file gives a vector of
// length zero, so test the optional and not the size.
std::optional<std::vector<uint8_t>> FileUtility::LoadFile(std::string_view filePath, bool isAbsolutePath) {
    if (filePath.empty()) return std::nullopt;
    const std::string path = isAbsolutePath ? std::string(filePath) : GetWritablePath(filePath);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

void FileUtility::DeleteFile(std::string_view filePath, bool isAbsolutePath) {
    if (filePath.empty()) return;
    std::error_code ec;
    fs::remove(isAbsolutePath ? std::string(filePath) : GetWritablePath(filePath), ec);
}

void FileUtility::CheckFileAndCreateDirWhenNeeded(std::string_view filePath) {
    const fs::path dir = fs::path(std::string(filePath)).parent_path();
    std::error_code ec;
    // Creates every missing level at once. A bare file name has no parent and needs nothing; a
    // failure shows up when the caller opens the file.
    if (!dir.empty() && !fs::exists(dir, ec)) fs::create_directories(dir, ec);
}

namespace {
// Both safe writers: the folder made when missing, a read-only file made writable, the whole
// content written over it; a failure is logged under the caller's name and answered false.
bool SafeWrite(const char* what, std::string_view outFile, const char* data, size_t size) {
    if (outFile.empty()) return false;
    try {
        FileUtility::CheckFileAndCreateDirWhenNeeded(outFile);
        const fs::path p{std::string(outFile)};
        if (fs::exists(p)) MakeWritable(p);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot open for writing");
        out.write(data, static_cast<std::streamsize>(size));
        if (!out) throw std::runtime_error("write failed");
        return true;
    } catch (const std::exception& e) {
        GunGameLog::Error(std::string(what) + " failed! path = {0} with err = {1}", std::string(outFile),
                          e.what());
        return false;
    }
}
}  // namespace

bool FileUtility::SafeWriteAllBytes(std::string_view outFile, std::span<const uint8_t> outBytes) {
    return SafeWrite("SafeWriteAllBytes", outFile, reinterpret_cast<const char*>(outBytes.data()),
                     outBytes.size());
}

bool FileUtility::SafeWriteAllText(std::string_view outFile, std::string_view outText) {
    return SafeWrite("SafeWriteAllText", outFile, outText.data(), outText.size());
}

// Until the rename the target keeps its old text, so a failure at an earlier step costs only the
// temporary. That file sits beside the target because rename cannot cross file systems.
bool FileUtility::SafeReplaceAllText(std::string_view outFile, std::string_view outText) {
    if (outFile.empty()) return false;
    CheckFileAndCreateDirWhenNeeded(outFile);
    const std::string target(outFile);
    const std::string temp = target + ".saving";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < outText.size()) {
        // A write may take only part: of 10000 bytes with 4096 taken, the next call starts at
        // offset 4096 with 5904 left.
        const ssize_t n = ::write(fd, outText.data() + done, outText.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // Flushed before the rename; otherwise a power cut could leave the new name on a file whose
    // bytes never reached the disk.
    if (ok && !SyncFd(fd)) ok = false;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        // Copied first, since unlink and the logger may overwrite errno.
        const int err = errno;
        ::unlink(temp.c_str());
        GunGameLog::Error("SafeWriteAllText failed! path = {0} with err = {1}", target, std::strerror(err));
        return false;
    }
    SyncDirectoryOf(target);
    return true;
}

// A signal may interrupt the flush, which is then repeated. On false, errno still holds the reason
// for the caller.
bool FileUtility::SyncFd(int fd) {
    while (::fsync(fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

// A rename is a change to the directory, so the directory needs its own flush to keep the new name
// after a power cut. Best effort: the file is already in place.
void FileUtility::SyncDirectoryOf(std::string_view filePath) {
    fs::path dir = fs::path(std::string(filePath)).parent_path();
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    SyncFd(fd);
    ::close(fd);
}

namespace {
// One thread for the process that lands background writes in order.
class BackgroundWriter {
public:
    static BackgroundWriter& Instance() {
        static BackgroundWriter w;
        return w;
    }
    void Add(std::string path, std::string text) {
        {
            std::lock_guard lock(m_);
            // A waiting job keeps its place and takes the newer text: with A1, B1 queued, adding
            // A2 leaves A2, B1. A job already being written has left the queue, so its successor
            // is queued behind it.
            bool merged = false;
            for (auto& job : queue_)
                if (job.first == path) {
                    job.second = std::move(text);
                    merged = true;
                    break;
                }
            if (!merged) queue_.emplace_back(std::move(path), std::move(text));
            // Started by the first job. The new thread blocks on the mutex until this scope ends.
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        cv_.notify_all();
    }
    void Flush() {
        std::unique_lock lock(m_);
        // An empty queue is not enough, as the last job is popped before it is written; busy_
        // covers that gap.
        cv_.wait(lock, [&] { return queue_.empty() && !busy_; });
    }
    ~BackgroundWriter() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    void Run() {
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything has landed
            auto job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // The disk work runs unlocked, so Add does not wait for a flush.
            lock.unlock();
            FileUtility::SafeReplaceAllText(job.first, job.second);
            lock.lock();
            busy_ = false;
            cv_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::pair<std::string, std::string>> queue_;
    std::thread thread_;
    bool busy_ = false;
    bool stopping_ = false;
};
}  // namespace

// Returns before the text is on disk, and a failed write is only logged. Call
// FlushBackgroundWrites before reading the file back.
void FileUtility::ReplaceAllTextInBackground(std::string outFile, std::string outText) {
    BackgroundWriter::Instance().Add(std::move(outFile), std::move(outText));
}

void FileUtility::FlushBackgroundWrites() {
    BackgroundWriter::Instance().Flush();
}

// Works depth first because remove takes only empty directories; an entry that cannot be deleted
// therefore leaves its parents standing.
void FileUtility::DeleteDirectory(std::string_view dirPath) {
    const fs::path dir{std::string(dirPath)};
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_directory(ec)) {
            DeleteDirectory(entry.path().string());
        } else {
            MakeWritable(entry.path());
            fs::remove(entry.path(), ec);
        }
    }
    fs::remove(dir, ec);
}

bool FileUtility::SafeDeleteFile(std::string_view filePath) {
    if (filePath.empty()) return true;
    const fs::path p{std::string(filePath)};
    std::error_code ec;
    if (!fs::exists(p, ec)) return true;
    MakeWritable(p);
    // False without an error code means the file vanished after the check, which counts as
    // deleted.
    if (!fs::remove(p, ec) && ec) {
        GunGameLog::Error("SafeDeleteFile failed! path = {0} with err: {1}", p.string(), ec.message());
        return false;
    }
    return true;
}

bool FileUtility::SafeRenameFile(std::string_view sourceFileName, std::string_view destFileName) {
    if (sourceFileName.empty()) return false;
    const fs::path src{std::string(sourceFileName)};
    std::error_code ec;
    // A missing source also answers true and leaves the destination untouched, so true alone does
    // not prove that a file was moved.
    if (!fs::exists(src, ec)) return true;
    if (!SafeDeleteFile(destFileName)) return false;
    MakeWritable(src);
    fs::rename(src, fs::path(std::string(destFileName)), ec);
    if (ec) {
        GunGameLog::Error("SafeRenameFile failed! path = {0} with err: {1}", src.string(), ec.message());
        return false;
    }
    return true;
}

// A variable set to an empty string counts as unset. With only HOME=/home/u the result is
// /home/u/.local/share/shooter; nothing is created here.
std::filesystem::path FileUtility::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "shooter";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/shooter";
    return std::filesystem::current_path() / "shooter-data";
}
