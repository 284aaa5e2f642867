/*
 * Logs a line in each LateUpdate for every live graphic queued for a mesh rebuild, naming the
 * element and its canvas. Awake keeps pointers to the registry's own queues, not copies, so the
 * loop sees the queue as it stands in that frame.
 */
#include "game/mainui/GraphicRebuildScript.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/text/Format.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/Graphic.h"

ENGINE_COMPONENT(GraphicRebuildScript);

void GraphicRebuildScript::Awake() {
    m_LayoutRebuildQueue = &engine::CanvasUpdateRegistry::m_LayoutRebuildQueue();
    m_GraphicRebuildQueue = &engine::CanvasUpdateRegistry::m_GraphicRebuildQueue();
}

// Late in the frame, so what every Update dirtied is still queued (the render stage empties it).
void GraphicRebuildScript::LateUpdate() {
    for (const auto& g : *m_GraphicRebuildQueue) {
        // An element destroyed after it was queued leaves an empty reference.
        if (!g) continue;
        engine::Canvas* canvas = g->canvas();
        const std::string canvasName = canvas ? canvas->gameObject()->name() : std::string();
        engine::Log::Debug(engine::text::Format("{0}引起{1}网格重建", g->gameObject()->name(), canvasName));
    }
}
