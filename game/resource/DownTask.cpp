/*
 * Passes a request's progress and result on to the callbacks registered with it, and keeps the
 * last progress and the done flag for whoever polls the task.
 */
#include "game/resource/DownTask.h"

#include <algorithm>

DownTask::DownTask(std::string url_, std::string path_, std::string tag_, bool download_, OnLoad onload_,
                   ProgressFn progress_)
    : path(std::move(path_)),
      tag(std::move(tag_)),
      url(std::move(url_)),
      onload(std::move(onload_)),
      onProgress(std::move(progress_)),
      download(download_) {}

void DownTask::AddProgressListener(ProgressListener listener) {
    std::erase(progressListeners, listener);
    if (listener) progressListeners.push_back(std::move(listener));
}

void DownTask::OnProgress(float value) {
    progress = value;
    if (onProgress) onProgress(value);
    // The loop runs over a copy, so a listener may add another during its call.
    for (const auto& l : std::vector(progressListeners)) (*l)(value);
}

void DownTask::OnLoadDone(engine::WebRequest* request) {
    isDone = true;
    if (onload) onload(request, tag);
}
