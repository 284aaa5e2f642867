#include "game/resource/DownTaskRunner.h"

#include "game/resource/DownloadTaskHandler.h"

DownTaskRunner::DownTaskRunner(std::shared_ptr<DownTask> t, std::string cacheDir)
    : task(std::move(t)), cacheDir_(std::move(cacheDir)) {
    StartAttempt();
}

DownTaskRunner::~DownTaskRunner() = default;

void DownTaskRunner::StartAttempt() {
    www = engine::WebRequest::Get(task->url);
    handler = nullptr;
    if (task->download) {
        auto h = std::make_unique<DownloadTaskHandler>(cacheDir_ + "/" + task->path, *www);
        handler = h.get();
        www->SetDownloadHandler(std::move(h));
    }
    // MP3 and images arrive in the default buffer; the typed read decodes them on arrival.
    www->Send();
}

bool DownTaskRunner::Update(float deltaTime) {
    if (www->downloadProgress() > 0 || www->downloadedBytes() > 0) return false;
    if (mTimer <= 0) return false;
    mTimer -= deltaTime;
    if (mTimer >= 0) return false;
    --mCounter;
    mTimer = mTimerNum;
    Abort();
    if (mCounter >= 1) {
        StartAttempt();
        return false;
    }
    return true;
}

void DownTaskRunner::Abort() {
    if (!www) return;
    www->Abort();
    if (handler) handler->Clean();
}

void DownTaskRunner::CleanTemp() {
    if (handler) handler->CleanTemp();
}

bool DownTaskRunner::IsMedia(std::string_view url) { return url.ends_with(".mp3"); }
bool DownTaskRunner::IsImage(std::string_view url) { return url.ends_with(".png") || url.ends_with(".jpg"); }
