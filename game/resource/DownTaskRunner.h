// Runs one DownTask: its web request (with the resumable receiver for downloads) and the watchdogs
// that end an attempt gone quiet: no answer at all for 5 s (retried at once, 3 attempts in all), or
// no byte for 15 s once bytes flowed, or under 1 KB a second over 30 s (a trickle that never quite
// stops; both resumed with a Range after a short wait, sharing those attempts). A download whose
// bytes the server's manifest refuses, or whose resume the server refuses (416), is fetched once
// more from zero before it is given up. Every time here is wall time (engine::Clock), so unpaced
// frames, pause and ads change none of it. Created by GunResmgrNative when a slot frees up,
// destroyed when its result is delivered. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/WebRequest.h"
#include "game/resource/DownTask.h"

class DownloadTaskHandler;

class DownTaskRunner {
public:
    struct Timing {
        double firstByteSeconds = 5;   // an attempt that has received nothing is given up
        double stallSeconds = 15;      // no byte for this long after the first ones
        double retryDelaySeconds = 1;  // before a resume or a fetch from zero
        int attempts = 3;
        double floorBytesPerSecond = 1024;  // an attempt slower than this over a whole window...
        double floorSeconds = 30;           // ...of this many seconds is given up like a stall
    };
    // What runners started from now on use. Tests shorten it to keep stall cases fast.
    static Timing& Defaults();

    enum class Step { Running, Done, GaveUp };

    // Starts the first attempt at once. `cacheDir` is where downloads land (cacheDir/task.path);
    // `caFile` is trusted beside the system's anchors for https (empty: the system's alone).
    DownTaskRunner(std::shared_ptr<DownTask> task, std::string cacheDir, std::string caFile = "");
    ~DownTaskRunner();

    // One look per frame: starts a retry that has come due, decides whether a finished attempt
    // is the result or is tried again, and runs the watchdogs. GaveUp: every attempt stalled; the
    // request carries the watchdog's words as its error.
    Step Update();
    void Abort();
    void CleanTemp();
    static bool IsMedia(std::string_view url);
    static bool IsImage(std::string_view url);

    std::unique_ptr<engine::WebRequest> www;
    std::shared_ptr<DownTask> task;
    DownloadTaskHandler* handler = nullptr;  // owned by www
    // Wall seconds left before the current attempt counts as unanswered, and attempts left.
    float mTimer = 5.0f;
    int mCounter = 3;
    float mTimerNum = 5.0f;
    int mCounterNum = 3;

private:
    void StartAttempt();
    bool WantsAnotherAttempt();
    void RememberValidator();
    void GiveUpAttempt(std::string why);
    // After a stall or a crawl: a resume once the retry delay is over, or the end.
    Step ResumeLater(double now);
    bool UnderFloor(double now, uint64_t bytes);

    std::string cacheDir_;
    std::string caFile_;
    Timing timing_;
    double lastWall_ = 0;
    uint64_t lastBytes_ = 0;
    double lastByteWall_ = 0;
    double floorStart_ = 0;    // wall time the current rate window began
    uint64_t floorBytes_ = 0;  // bytes of the attempt when it began
    double retryAt_ = -1;
    bool refetched_ = false;
    bool decided_ = false;
    std::string validator_;  // ETag or Last-Modified of the first answer, for If-Range
};
