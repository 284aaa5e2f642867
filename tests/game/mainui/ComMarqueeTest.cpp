// The marquee keeps a fitting label still and sweeps an overflowing one back and forth, judging
// again whenever the label's text changes.
#include "game/mainui/ComMarquee.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/Harness.h"
#include "tests/support/UiBuilder.h"

using namespace testing_support;

namespace {

class ComMarqueeTest : public EngineTest {
protected:
    // A 200-wide box holding a label pivoted at its left edge; every character is 0.55 em wide
    // with the estimate, so 40 px text makes 22 px per character.
    ComMarquee* Make(const std::string& text, int index = -1) {
        engine::GameObject* canvas = MakeCanvas("Canvas", 0);
        engine::GameObject* box = MakeRect("box", canvas, {200, 50});
        engine::GameObject* label = MakeRect("Text", box, {200, 50});
        label_ = label->AddComponent<engine::Text>();
        label_->fontSize = 40;
        label_->text = text;
        label_->rectTransform()->SetPivot({0, 0.5f});
        label_->rectTransform()->SetAnchoredPosition({-100, 0});
        auto* m = box->AddComponent<ComMarquee>();
        m->speed = 2;
        m->padding = 0;
        m->Index = index;
        StepFrames(1);
        return m;
    }
    float X() const { return label_->rectTransform()->anchoredPosition().x; }
    engine::Text* label_ = nullptr;
};

TEST_F(ComMarqueeTest, NarrowTextStaysAtItsStartForever) {
    ComMarquee* m = Make("short");
    StepFrames(300);
    EXPECT_FALSE(m->needMove);
    EXPECT_EQ(X(), -100);
}

TEST_F(ComMarqueeTest, WideTextSweepsLeftToItsEndAndBack) {
    ComMarquee* m = Make(std::string(20, 'W'));  // 440 wide in a 200 box
    ASSERT_TRUE(m->needMove);
    EXPECT_FLOAT_EQ(m->maxDelta, 240);
    float minX = X(), maxX = X();
    for (int i = 0; i < 400; ++i) {
        StepFrames(1);
        minX = std::min(minX, X());
        maxX = std::max(maxX, X());
    }
    // Pivot x 0: it runs out to -(padding + maxDelta) and turns back, never past the start side.
    EXPECT_LE(minX, -240);
    EXPECT_GT(minX, -245);
    EXPECT_GE(maxX, -100);
    EXPECT_LE(maxX, 2);
}

TEST_F(ComMarqueeTest, TemplateCountStopsItAtTheRightEndAfterThatManySweeps) {
    ComMarquee* m = Make(std::string(20, 'W'), 1);
    ASSERT_TRUE(StepUntil([&] { return !m->needMove; }, 20));
    EXPECT_EQ(m->Index, 0);
    EXPECT_GE(X(), 0);
    const float parked = X();
    StepFrames(60);
    EXPECT_EQ(X(), parked);
}

TEST_F(ComMarqueeTest, NewTextIsJudgedAgainAndAShortOneReturnsToTheStart) {
    ComMarquee* m = Make("short");
    label_->SetText(std::string(20, 'W'));
    StepFrames(30);
    EXPECT_TRUE(m->needMove);
    EXPECT_LT(X(), -100);
    label_->SetText("tiny");
    StepFrames(2);
    EXPECT_FALSE(m->needMove);
    EXPECT_EQ(X(), -100);
}

}  // namespace
