#include "game/resource/DownloadTaskHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/Clock.h"
#include "game/resource/FileUtility.h"

namespace {
double NowSeconds() {
    return engine::Clock::SteadySeconds();
}
}  // namespace

// The received bytes on their way to the hash and the disk: blocks filled on the network thread
// and handed to a hashing and a writing thread, which take them in order; the network thread
// waits only when every block is still in use. A file that fits one block is hashed and written
// on the network thread when it ends, with no thread started.
class DownloadTaskHandler::Sink {
public:
    // `expected`: the bytes still to come when known (a small file gets a small block).
    Sink(int fd, engine::Sha1Stream& sha, int64_t expected) : fd_(fd), sha_(sha) {
        blocks_[0].reserve(expected >= 0 ? std::min<size_t>(kWriteBlock, static_cast<size_t>(expected)) : kWriteBlock);
    }
    ~Sink() { Finish(); }

    std::vector<uint8_t>& Current() { return blocks_[filled_ % kBlocks]; }
    bool failed() const { return failed_; }
    int writeErrno() const { return errno_; }

    // Hands the current block on; false once a write has failed.
    bool Hand() {
        if (Current().empty()) return !failed_;
        if (!started_) {
            started_ = true;
            hasher_ = std::thread([this] { Run(true); });
            writer_ = std::thread([this] { Run(false); });
        }
        std::unique_lock lock(m_);
        ++filled_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return filled_ - std::min(hashed_, written_) < kBlocks; });
        lock.unlock();
        Current().clear();
        Current().reserve(kWriteBlock);
        return !failed_;
    }

    // Every byte hashed and on its way to the disk; false when a write failed.
    bool Finish() {
        if (!started_) {
            // Small enough to do here, now.
            auto& b = Current();
            if (!b.empty()) {
                sha_.Update(b);
                Write(b);
                b.clear();
            }
            return !failed_;
        }
        if (!Current().empty()) Hand();
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return hashed_ == filled_ && written_ == filled_; });
            stop_ = true;
        }
        cv_.notify_all();
        hasher_.join();
        writer_.join();
        started_ = false;
        return !failed_;
    }

private:
    static constexpr uint64_t kBlocks = 4;

    void Run(bool hashing) {
        uint64_t& done = hashing ? hashed_ : written_;
        for (;;) {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return stop_ || done < filled_; });
            if (done >= filled_) return;
            const std::vector<uint8_t>& block = blocks_[done % kBlocks];
            lock.unlock();
            // The network thread leaves a handed block alone until both threads are past it.
            if (hashing)
                sha_.Update(block);
            else
                Write(block);
            lock.lock();
            ++done;
            cv_.notify_all();
        }
    }

    void Write(const std::vector<uint8_t>& block) {
        if (failed_) return;
        size_t done = 0;
        while (done < block.size()) {
            const ssize_t n = ::write(fd_, block.data() + done, block.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                errno_ = n < 0 ? errno : ENOSPC;
                failed_ = true;
                return;
            }
            done += static_cast<size_t>(n);
        }
        // Start the disk on it now, so the flush before the rename has little left to wait for.
        ::sync_file_range(fd_, offset_, static_cast<off_t>(block.size()), SYNC_FILE_RANGE_WRITE);
        offset_ += static_cast<off_t>(block.size());
    }

    int fd_;
    engine::Sha1Stream& sha_;
    std::array<std::vector<uint8_t>, kBlocks> blocks_;
    std::mutex m_;
    std::condition_variable cv_;
    uint64_t filled_ = 0, hashed_ = 0, written_ = 0;  // blocks, counted from the first
    bool started_ = false, stop_ = false;
    std::atomic<bool> failed_{false};
    std::atomic<int> errno_{0};
    off_t offset_ = 0;
    std::thread hasher_, writer_;
};

DownloadTaskHandler::DownloadTaskHandler(std::string path, engine::WebRequest& request, Expect expect,
                                         const std::string& ifRange)
    : mPath(std::move(path)), expect_(std::move(expect)) {
    const std::string temp = TempPath();
    FileUtility::CheckFileAndCreateDirWhenNeeded(temp);
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        writeErrno_ = errno;
        outcome_ = writeErrno_ == ENOSPC || writeErrno_ == EDQUOT ? Outcome::DiskFull : Outcome::WriteFailed;
    }
    struct stat st {};
    uint64_t size =
        fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    // A partial file as long as the whole one (or longer) is no partial of it: start over rather
    // than ask for a range the server can only refuse.
    if (size > 0 && expect_.size >= 0 && size >= static_cast<uint64_t>(expect_.size)) {
        if (::ftruncate(fd_, 0) == 0) size = 0;
    }
    mLocalFileSize = CurFileSize = size;
    request.SetRequestHeader("Range", "bytes=" + std::to_string(size) + "-");
    // Resumed only if the file is still the one the first part came from; otherwise the server
    // sends it whole, which OnHeaders takes as a fresh start.
    if (size > 0 && !ifRange.empty()) request.SetRequestHeader("If-Range", ifRange);
}

DownloadTaskHandler::~DownloadTaskHandler() {
    Clean();
}

void DownloadTaskHandler::Restart() {
    sink_.reset();
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) writeErrno_ = errno;
    mLocalFileSize = CurFileSize = 0;
}

void DownloadTaskHandler::OnHeaders(long responseCode, int64_t contentLength) {
    code_ = responseCode;
    // The server ignored the Range (or the If-Range found the file changed) and sends the whole
    // file: start the temporary file over rather than append a full copy to the partial one.
    if (responseCode == 200 && mLocalFileSize > 0) Restart();
    sha1_.Reset();
    // A resumed file's hash covers what earlier attempts left; read here, off the frame.
    if (responseCode < 400 && mLocalFileSize > 0) HashPrefix();
    const uint64_t announced = mLocalFileSize + static_cast<uint64_t>(std::max<int64_t>(contentLength, 0));
    if (responseCode < 400 && expect_.size >= 0 && contentLength >= 0 &&
        announced > static_cast<uint64_t>(expect_.size))
        outcome_ = Outcome::TooLong;  // refused before a byte of it is written
    TotalFileSize = contentLength >= 0 || expect_.size < 0 ? announced : static_cast<uint64_t>(expect_.size);
    if (fd_ >= 0) sink_ = std::make_unique<Sink>(fd_, sha1_, Remaining());
    LastTime = lastFlush_ = NowSeconds();
    LastDataSize = CurFileSize;
    if (StartDownloadEvent) StartDownloadEvent();
}

bool DownloadTaskHandler::OnData(std::span<const uint8_t> chunk) {
    if (chunk.empty()) return false;
    // An error page must never become part of a content file.
    if (code_ >= 400 || fd_ < 0 || outcome_ != Outcome::Pending) return false;
    if (expect_.size >= 0 && CurFileSize + chunk.size() > static_cast<uint64_t>(expect_.size)) {
        outcome_ = Outcome::TooLong;
        return false;
    }
    if (!sink_) sink_ = std::make_unique<Sink>(fd_, sha1_, Remaining());
    auto& block = sink_->Current();
    block.insert(block.end(), chunk.begin(), chunk.end());
    CurFileSize += chunk.size();
    const double now = NowSeconds();
    // A slow network still reaches the disk often, so a run killed mid-download loses little.
    if ((block.size() >= kWriteBlock || now - lastFlush_ >= kFlushSeconds) && !Hand()) return false;
    if (now - LastTime >= 1.0) {
        DownloadSpeed =
            static_cast<float>(static_cast<double>(CurFileSize - LastDataSize) / (now - LastTime));
        LastTime = now;
        LastDataSize = CurFileSize;
    }
    return true;
}

bool DownloadTaskHandler::Hand() {
    lastFlush_ = NowSeconds();
    if (sink_->Hand()) return true;
    WriteFailed(sink_->writeErrno());
    return false;
}

// Every received byte hashed and written (what reached the disk stays a valid prefix for the
// next attempt, whatever failed).
void DownloadTaskHandler::Drain() {
    if (!sink_) return;
    if (!sink_->Finish() && outcome_ == Outcome::Pending) WriteFailed(sink_->writeErrno());
    sink_.reset();
}

void DownloadTaskHandler::WriteFailed(int err) {
    writeErrno_ = err;
    outcome_ = err == ENOSPC || err == EDQUOT ? Outcome::DiskFull : Outcome::WriteFailed;
}

void DownloadTaskHandler::OnComplete(bool ok) {
    Drain();
    if (outcome_ == Outcome::TooLong) return Discard(Outcome::TooLong);
    // Only a whole, successful body becomes the file; a cut transfer stays in .temp for resuming.
    if (ok && code_ < 400 && outcome_ == Outcome::Pending) SaveTemp();
    Clean();
}

void DownloadTaskHandler::Discard(Outcome why) {
    outcome_ = why;
    CleanTemp();
}

int64_t DownloadTaskHandler::Remaining() const {
    return expect_.size < 0 ? -1 : std::max<int64_t>(0, expect_.size - static_cast<int64_t>(CurFileSize.load()));
}

float DownloadTaskHandler::GetProgress() const {
    const uint64_t total = TotalFileSize;
    if (total == 0) return 0.f;
    return std::min(1.f, static_cast<float>(static_cast<double>(CurFileSize) / static_cast<double>(total)));
}

float DownloadTaskHandler::Speed() const {
    return std::trunc(DownloadSpeed / 1024.f * 100.f) / 100.f;
}

void DownloadTaskHandler::Clean() {
    Drain();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    DownloadSpeed = 0;
}

void DownloadTaskHandler::CleanTemp() {
    Clean();
    FileUtility::SafeDeleteFile(TempPath());
}

void DownloadTaskHandler::HashPrefix() {
    const int in = ::open(TempPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    std::vector<uint8_t> buf(1 << 20);
    uint64_t left = mLocalFileSize;
    while (left > 0) {
        const ssize_t n = ::read(in, buf.data(), static_cast<size_t>(std::min<uint64_t>(left, buf.size())));
        if (n <= 0) break;
        sha1_.Update({buf.data(), static_cast<size_t>(n)});
        left -= static_cast<uint64_t>(n);
    }
    ::close(in);
}

void DownloadTaskHandler::SaveTemp() {
    const uint64_t size = CurFileSize;
    const std::string hash = sha1_.FinalBase64();
    if (expect_.size >= 0 && size != static_cast<uint64_t>(expect_.size))
        return Discard(Outcome::SizeMismatch);
    if (!expect_.hash.empty() && hash != expect_.hash) {
        savedHash_ = hash;
        return Discard(Outcome::HashMismatch);
    }
    // On disk before the rename makes it the file the manifest will point at.
    if (!FileUtility::SyncFd(fd_)) return WriteFailed(errno);
    ::close(fd_);
    fd_ = -1;
    if (!FileUtility::SafeRenameFile(TempPath(), mPath)) {
        outcome_ = Outcome::WriteFailed;
        return;
    }
    FileUtility::SyncDirectoryOf(mPath);
    // The file is not read back: whoever wants its bytes reads them from the cache, where the
    // manifest says they are.
    outcome_ = Outcome::Saved;
    savedSize_ = size;
    savedHash_ = hash;
}

std::string DownloadTaskHandler::Describe() const {
    const std::string expected = std::to_string(expect_.size);
    switch (outcome_) {
        case Outcome::Pending:
        case Outcome::Saved:
            return writeErrno_ ? "cannot write " + TempPath() + " (" + std::strerror(writeErrno_) + ")" : "";
        case Outcome::SizeMismatch:
            return "size mismatch: " + std::to_string(CurFileSize.load()) +
                   " bytes arrived, the server's manifest says " + expected;
        case Outcome::HashMismatch:
            return "hash mismatch: the bytes hash to " + savedHash_ + ", the server's manifest says " +
                   expect_.hash;
        case Outcome::TooLong:
            return "body longer than the " + expected + " bytes the server's manifest says, cut off";
        case Outcome::DiskFull:
            return "disk full writing " + TempPath();
        case Outcome::WriteFailed:
            return "cannot write " + TempPath() + " (" + std::strerror(writeErrno_ ? writeErrno_ : EIO) + ")";
    }
    return "";
}
