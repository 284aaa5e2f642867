#include "game/resource/DownloadTaskHandler.h"

#include <cmath>
#include <filesystem>

#include "engine/core/Clock.h"
#include "game/resource/FileUtility.h"

namespace {
double NowSeconds() {
    return static_cast<double>(engine::Clock::UnixMillis()) / 1000.0;
}
}  // namespace

DownloadTaskHandler::DownloadTaskHandler(std::string path, engine::WebRequest& request)
    : mPath(std::move(path)) {
    const std::string temp = TempPath();
    FileUtility::CheckFileAndCreateDirWhenNeeded(temp);
    mFileStream = std::fopen(temp.c_str(), "ab");
    // Unbuffered: each received chunk goes straight to disk, so a run killed mid-download
    // resumes from every byte it was told about.
    if (mFileStream) std::setvbuf(mFileStream, nullptr, _IONBF, 0);
    std::error_code ec;
    const auto size = std::filesystem::file_size(temp, ec);
    mLocalFileSize = CurFileSize = ec ? 0 : size;
    request.SetRequestHeader("Range", "bytes=" + std::to_string(mLocalFileSize.load()) + "-");
}

DownloadTaskHandler::~DownloadTaskHandler() {
    Clean();
}

void DownloadTaskHandler::OnHeaders(long responseCode, int64_t contentLength) {
    code_ = responseCode;
    if (responseCode == 200 && mLocalFileSize > 0 && mFileStream) {
        // The server ignored the Range and sends the whole file: start the temporary file over
        // rather than appending a full copy to the partial one.
        const std::string temp = TempPath();
        mFileStream = std::freopen(temp.c_str(), "wb", mFileStream);
        if (mFileStream) std::setvbuf(mFileStream, nullptr, _IONBF, 0);
        mLocalFileSize = CurFileSize = 0;
    }
    sha1_.Reset();
    // A resumed file's hash covers what earlier attempts left; read here, off the frame.
    if (responseCode < 400 && mLocalFileSize > 0) HashPrefix();
    TotalFileSize = mLocalFileSize + static_cast<uint64_t>(std::max<int64_t>(contentLength, 0));
    LastTime = NowSeconds();
    LastDataSize = CurFileSize;
    if (StartDownloadEvent) StartDownloadEvent();
}

bool DownloadTaskHandler::OnData(std::span<const uint8_t> chunk) {
    if (chunk.empty()) return false;
    // An error page must never become part of a content file.
    if (code_ >= 400 || !mFileStream) return false;
    if (std::fwrite(chunk.data(), 1, chunk.size(), mFileStream) != chunk.size()) return false;
    sha1_.Update(chunk);
    CurFileSize += chunk.size();
    const double now = NowSeconds();
    if (now - LastTime >= 1.0) {
        DownloadSpeed =
            static_cast<float>(static_cast<double>(CurFileSize - LastDataSize) / (now - LastTime));
        LastTime = now;
        LastDataSize = CurFileSize;
    }
    return true;
}

void DownloadTaskHandler::OnComplete(bool ok) {
    Clean();
    // Only a whole, successful body becomes the file; a cut transfer stays in .temp for resuming.
    if (ok && code_ < 400) SaveTemp();
}

float DownloadTaskHandler::GetProgress() const {
    const uint64_t total = TotalFileSize;
    if (total == 0) return 0.f;
    return static_cast<float>(static_cast<double>(CurFileSize) / static_cast<double>(total));
}

float DownloadTaskHandler::Speed() const {
    return std::trunc(DownloadSpeed / 1024.f * 100.f) / 100.f;
}

void DownloadTaskHandler::Clean() {
    if (mFileStream) {
        std::fclose(mFileStream);
        mFileStream = nullptr;
    }
    DownloadSpeed = 0;
}

void DownloadTaskHandler::CleanTemp() {
    Clean();
    FileUtility::SafeDeleteFile(TempPath());
}

void DownloadTaskHandler::HashPrefix() {
    FILE* in = std::fopen(TempPath().c_str(), "rb");
    if (!in) return;
    std::vector<uint8_t> buf(1 << 20);
    uint64_t left = mLocalFileSize;
    while (left > 0) {
        const size_t n =
            std::fread(buf.data(), 1, static_cast<size_t>(std::min<uint64_t>(left, buf.size())), in);
        if (n == 0) break;
        sha1_.Update({buf.data(), n});
        left -= n;
    }
    std::fclose(in);
}

void DownloadTaskHandler::SaveTemp() {
    const std::string temp = TempPath();
    std::error_code ec;
    if (!std::filesystem::exists(temp, ec)) return;
    FileUtility::SafeDeleteFile(mPath);
    if (!FileUtility::SafeRenameFile(temp, mPath)) return;
    // The file is not read back: whoever wants its bytes reads them from the cache, where the
    // manifest says they are.
    saved_ = true;
    savedSize_ = CurFileSize;
    savedHash_ = sha1_.FinalBase64();
}
