// Runs one DownTask: its web request (with the resumable receiver for downloads) and the stall
// watchdog that retries a request which has received nothing for 5 s, 3 attempts in all. Created
// by GunResmgrNative when a slot frees up, destroyed when its result is delivered. Main thread only.
#pragma once
#include <memory>
#include <string_view>

#include "engine/net/WebRequest.h"
#include "game/resource/DownTask.h"

class DownloadTaskHandler;

class DownTaskRunner {
public:
    // Starts the first attempt at once. `cacheDir` is where downloads land (cacheDir/task.path).
    DownTaskRunner(std::shared_ptr<DownTask> task, std::string cacheDir);
    ~DownTaskRunner();

    // Advances the watchdog by `deltaTime` seconds of wall time; true once every attempt stalled.
    bool Update(float deltaTime);
    void Abort();
    void CleanTemp();
    static bool IsMedia(std::string_view url);
    static bool IsImage(std::string_view url);

    std::unique_ptr<engine::WebRequest> www;
    std::shared_ptr<DownTask> task;
    DownloadTaskHandler* handler = nullptr;  // owned by www
    float mTimer = 5.0f;
    int mCounter = 3;
    float mTimerNum = 5.0f;
    int mCounterNum = 3;

private:
    void StartAttempt();
    std::string cacheDir_;
};
