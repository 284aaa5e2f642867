// The UI's pending rebuilds: graphics whose mesh or layout changed since the last draw wait in
// two queues until the frame's render stage empties them; listeners hear of each graphic rebuilt.
// Diagnostics may read the queues during the frame. Process-wide; main thread only.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Graphic;

class CanvasUpdateRegistry {
public:
    // Each graphic is queued once per frame however often it is dirtied.
    static void RegisterCanvasElementForGraphicRebuild(Graphic* element);
    static void RegisterCanvasElementForLayoutRebuild(Graphic* element);

    static const std::vector<Ref<Graphic>>& m_GraphicRebuildQueue();
    static const std::vector<Ref<Graphic>>& m_LayoutRebuildQueue();

    // Called for every live graphic when its queued geometry rebuild runs; returns an id for
    // RemoveGeometryListener.
    using GeometryListener = std::function<void(Graphic*)>;
    static int AddGeometryListener(Graphic* element, GeometryListener listener);
    static void RemoveGeometryListener(int id);

    // Runs the queued rebuilds now (the render stage does this once per frame).
    static void PerformUpdate();
};

}  // namespace engine
