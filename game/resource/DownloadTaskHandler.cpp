#include "game/resource/DownloadTaskHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/Clock.h"
#include "game/resource/FileUtility.h"

namespace {
double NowSeconds() {
    return engine::Clock::SteadySeconds();
}
}  // namespace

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
    uint64_t size = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    // A partial file as long as the whole one (or longer) is no partial of it: start over rather
    // than ask for a range the server can only refuse.
    if (size > 0 && expect_.size >= 0 && size >= static_cast<uint64_t>(expect_.size)) {
        if (::ftruncate(fd_, 0) == 0) size = 0;
    }
    mLocalFileSize = CurFileSize = size;
    block_.reserve(kWriteBlock);
    request.SetRequestHeader("Range", "bytes=" + std::to_string(size) + "-");
    // Resumed only if the file is still the one the first part came from; otherwise the server
    // sends it whole, which OnHeaders takes as a fresh start.
    if (size > 0 && !ifRange.empty()) request.SetRequestHeader("If-Range", ifRange);
}

DownloadTaskHandler::~DownloadTaskHandler() {
    Clean();
}

void DownloadTaskHandler::Restart() {
    block_.clear();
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
    sha1_.Update(chunk);
    block_.insert(block_.end(), chunk.begin(), chunk.end());
    CurFileSize += chunk.size();
    const double now = NowSeconds();
    // A slow network still reaches the disk often, so a run killed mid-download loses little.
    if ((block_.size() >= kWriteBlock || now - lastFlush_ >= kFlushSeconds) && !FlushBlock()) return false;
    if (now - LastTime >= 1.0) {
        DownloadSpeed = static_cast<float>(static_cast<double>(CurFileSize - LastDataSize) / (now - LastTime));
        LastTime = now;
        LastDataSize = CurFileSize;
    }
    return true;
}

bool DownloadTaskHandler::FlushBlock() {
    lastFlush_ = NowSeconds();
    size_t done = 0;
    while (done < block_.size()) {
        const ssize_t n = ::write(fd_, block_.data() + done, block_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writeErrno_ = n < 0 ? errno : ENOSPC;
            outcome_ = writeErrno_ == ENOSPC || writeErrno_ == EDQUOT ? Outcome::DiskFull : Outcome::WriteFailed;
            // What reached the disk stays a valid prefix for the next attempt.
            CurFileSize -= block_.size() - done;
            block_.clear();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    block_.clear();
    return true;
}

void DownloadTaskHandler::OnComplete(bool ok) {
    if (fd_ >= 0 && !block_.empty()) FlushBlock();
    if (outcome_ == Outcome::TooLong) return Discard(Outcome::TooLong);
    // Only a whole, successful body becomes the file; a cut transfer stays in .temp for resuming.
    if (ok && code_ < 400 && outcome_ == Outcome::Pending) SaveTemp();
    Clean();
}

void DownloadTaskHandler::Discard(Outcome why) {
    outcome_ = why;
    CleanTemp();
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
    if (fd_ >= 0) {
        if (!block_.empty()) FlushBlock();
        ::close(fd_);
        fd_ = -1;
    }
    DownloadSpeed = 0;
}

void DownloadTaskHandler::CleanTemp() {
    block_.clear();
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
    if (expect_.size >= 0 && size != static_cast<uint64_t>(expect_.size)) return Discard(Outcome::SizeMismatch);
    if (!expect_.hash.empty() && hash != expect_.hash) {
        savedHash_ = hash;
        return Discard(Outcome::HashMismatch);
    }
    // On disk before the rename makes it the file the manifest will point at.
    if (!FileUtility::SyncFd(fd_)) {
        writeErrno_ = errno;
        outcome_ = writeErrno_ == ENOSPC ? Outcome::DiskFull : Outcome::WriteFailed;
        return;
    }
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
            return "size mismatch: " + std::to_string(CurFileSize.load()) + " bytes arrived, the server's manifest says " +
                   expected;
        case Outcome::HashMismatch:
            return "hash mismatch: the bytes hash to " + savedHash_ + ", the server's manifest says " + expect_.hash;
        case Outcome::TooLong:
            return "body longer than the " + expected + " bytes the server's manifest says, cut off";
        case Outcome::DiskFull:
            return "disk full writing " + TempPath();
        case Outcome::WriteFailed:
            return "cannot write " + TempPath() + " (" + std::strerror(writeErrno_ ? writeErrno_ : EIO) + ")";
    }
    return "";
}
