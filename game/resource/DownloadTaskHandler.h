// The streaming receiver of a download: appends to "<path>.temp" (resuming what an earlier attempt
// or run left there through "Range: bytes=N-") and, when the transfer ends well and the bytes match
// what the server's manifest says (size and SHA-1), makes it the file at <path>, flushed to disk
// before and after the rename. The hash is taken as the bytes stream in and writes go out in large
// blocks, so neither the frame nor memory ever holds a whole download. Owned by its WebRequest; the
// data hooks run on the network thread, everything else on the main thread (progress and speed
// are atomics; the outcome is read once the request is done).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/Crypto.h"
#include "engine/net/WebRequest.h"

// What the server's manifest says of a file; a size below 0 means nothing is known and whatever
// arrives whole is kept.
struct DownloadExpect {
    int64_t size = -1;
    std::string hash;  // Base64 SHA-1
};

class DownloadTaskHandler : public engine::DownloadHandler {
public:
    // The request receives into its own large buffer (engine/net); chunks arrive that big.
    static constexpr size_t kBufferSize = 204800;
    // Received bytes are gathered into blocks this large before they are hashed and written; a
    // file larger than one block is hashed and written by two threads of its own while the next
    // blocks arrive, so the network thread only receives.
    static constexpr size_t kWriteBlock = 4u << 20;
    // ...or once this many seconds have passed since the last write.
    static constexpr double kFlushSeconds = 0.25;

    using Expect = DownloadExpect;
    enum class Outcome {
        Pending,       // still receiving, or ended by the network (what arrived stays for a resume)
        Saved,         // verified and renamed to the final path
        SizeMismatch,  // ended with another length than the manifest's; discarded
        HashMismatch,  // the right length but other bytes; discarded
        TooLong,       // the body ran past the manifest's length; cut off and discarded
        DiskFull,      // the disk refused the bytes (what was written stays for a resume)
        WriteFailed,   // another write error (likewise)
    };

    // Opens the temporary file and sets the request's Range header (and If-Range when the
    // validator an earlier response of this file carried is known).
    DownloadTaskHandler(std::string path, engine::WebRequest& request, Expect expect = {},
                        const std::string& ifRange = "");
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
    // Once the request is done: what became of the bytes, and for a mismatch what arrived.
    Outcome outcome() const { return outcome_; }
    bool Saved() const { return outcome_ == Outcome::Saved; }
    bool Discarded() const {
        return outcome_ == Outcome::SizeMismatch || outcome_ == Outcome::HashMismatch ||
               outcome_ == Outcome::TooLong;
    }
    uint64_t SavedSize() const { return savedSize_; }
    const std::string& SavedHash() const { return savedHash_; }
    const Expect& expected() const { return expect_; }
    // The failure in words, with the file's path; empty while nothing went wrong here.
    std::string Describe() const;

    std::function<void()> StartDownloadEvent;  // runs on the network thread
    std::atomic<uint64_t> mLocalFileSize{0}, TotalFileSize{0}, CurFileSize{0};
    std::atomic<float> DownloadSpeed{0};

private:
    class Sink;
    void HashPrefix();
    bool Hand();
    void Drain();
    void Restart();
    void Discard(Outcome why);
    void WriteFailed(int err);
    int64_t Remaining() const;

    std::vector<uint8_t> mData;
    std::string mPath;
    int fd_ = -1;
    Expect expect_;
    long code_ = 0;
    engine::Sha1Stream sha1_;
    std::unique_ptr<Sink> sink_;
    Outcome outcome_ = Outcome::Pending;
    int writeErrno_ = 0;
    uint64_t savedSize_ = 0;
    std::string savedHash_;
    double LastTime = 0;
    double lastFlush_ = 0;
    uint64_t LastDataSize = 0;
};
