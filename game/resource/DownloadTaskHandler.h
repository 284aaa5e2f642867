// The streaming receiver of a download: appends to "<path>.temp" (resuming what an earlier attempt
// or run left there through "Range: bytes=N-") and renames it to <path> when the transfer ends
// well. The file's SHA-1 is taken as it streams, so neither the frame nor memory ever holds a
// whole download. Owned by its WebRequest; the data hooks run on the network thread, everything
// else on the main thread (progress and speed are atomics; the saved size and hash are read once
// the request is done).
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/crypto/Crypto.h"
#include "engine/net/WebRequest.h"

class DownloadTaskHandler : public engine::DownloadHandler {
public:
    // The request receives into its own large buffer (engine/net); chunks arrive that big.
    static constexpr size_t kBufferSize = 204800;

    // Opens the temporary file and sets the request's Range header.
    DownloadTaskHandler(std::string path, engine::WebRequest& request);
    ~DownloadTaskHandler() override;

    void OnHeaders(long responseCode, int64_t contentLength) override;
    bool OnData(std::span<const uint8_t> chunk) override;
    void OnComplete(bool ok) override;
    const std::vector<uint8_t>& Data() const override { return mData; }
    float Progress() const override { return GetProgress(); }

    const std::vector<uint8_t>& GetData() const { return mData; }
    float GetProgress() const;
    float Speed() const;  // KiB per second, two decimals
    uint64_t FileSize() const { return TotalFileSize; }
    void Clean();
    void CleanTemp();
    void SaveTemp();
    std::string TempPath() const { return mPath + ".temp"; }
    // Once the request is done: whether the file was saved at mPath, its size and Base64 SHA-1.
    bool Saved() const { return saved_; }
    uint64_t SavedSize() const { return savedSize_; }
    const std::string& SavedHash() const { return savedHash_; }

    std::function<void()> StartDownloadEvent;  // runs on the network thread
    std::atomic<uint64_t> mLocalFileSize{0}, TotalFileSize{0}, CurFileSize{0};
    std::atomic<float> DownloadSpeed{0};

private:
    void HashPrefix();

    std::vector<uint8_t> mData;
    std::string mPath;
    FILE* mFileStream = nullptr;
    long code_ = 0;
    engine::Sha1Stream sha1_;
    bool saved_ = false;
    uint64_t savedSize_ = 0;
    std::string savedHash_;
    double LastTime = 0;
    uint64_t LastDataSize = 0;
};
