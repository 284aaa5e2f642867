// The rebuild diagnostic names each label that changed this frame and its canvas, once per frame
// it changed, and stays quiet when nothing changed.
#include "game/mainui/GraphicRebuildScript.h"

#include "engine/ui/Text.h"
#include "tests/support/Harness.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;

namespace {

class GraphicRebuildScriptTest : public EngineTest {};

TEST_F(GraphicRebuildScriptTest, LogsEveryChangedLabelWithItsCanvasOncePerFrame) {
    engine::GameObject* canvas = MakeCanvas("Canvas_High", 0);
    auto* a = MakeRect("score", canvas, {100, 40})->AddComponent<engine::Text>();
    auto* b = MakeRect("combo", canvas, {100, 40})->AddComponent<engine::Text>();
    engine::GameObject::Create("diag")->AddComponent<GraphicRebuildScript>();
    StepFrames(1);
    log_.Clear();

    a->SetText("1");
    a->SetText("2");
    b->SetText("x1");
    StepFrames(1);
    EXPECT_EQ(log_.Count("score引起Canvas_High网格重建"), 1);
    EXPECT_EQ(log_.Count("combo引起Canvas_High网格重建"), 1);

    log_.Clear();
    a->SetText("2");  // the same text: nothing to rebuild
    StepFrames(3);
    EXPECT_FALSE(log_.Contains("网格重建"));
}

}  // namespace
