// The play as a player sees it, drawn by the off-screen software frontend over the packed game:
// five seconds into a song the hearts, the aiming mark and the gold stand where their widgets
// are, and a colour change washes the road toward the new colour. Checked by regions and colour
// directions, not exact pixels.
#include <algorithm>
#include <cstdlib>

#include "engine/autoplay/AutoplayBot.h"
#include "engine/sdl/Frontend.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/play/DragPlayerPanel.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/play/GunMaterialColorManager.h"
#include "game/playflow/GunAutoplaySource.h"
#include "tests/game/boot/PackedGame.h"

using namespace testing_support;

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

class PlayShotTest : public packed_test::PackedGameTest {
protected:
    static constexpr int kWidth = 540, kHeight = 960;

    void SetUp() override {
        PackedGameTest::SetUp();
        std::string error;
        frontend_ = engine::sdl::Frontend::OpenOffscreen(kWidth, kHeight, &error);
        ASSERT_TRUE(frontend_) << error;
        frontend_->SetDrawEveryFrame(false);  // only the shots are drawn
    }
    void TearDown() override {
        frontend_.reset();
        PackedGameTest::TearDown();
    }

    void Shoot(const char* name) {
        frontend_->DrawNow();
        pixels_ = frontend_->Capture();
        // Kept for a look when asked for (SHOOTER_SHOTS_DIR); the checks below never need it.
        if (const char* dir = std::getenv("SHOOTER_SHOTS_DIR")) {
            std::string error;
            EXPECT_TRUE(frontend_->SavePng(std::filesystem::path(dir) / name, &error)) << error;
        }
    }
    Rgb At(int x, int yUp) const {
        const uint32_t p = pixels_.At(x, kHeight - 1 - yUp);
        return {float(p >> 24), float((p >> 16) & 0xFF), float((p >> 8) & 0xFF)};
    }
    // Pixels of a screen rectangle that stand apart from the road around it.
    int Inked(engine::Rect r) const {
        const Rgb road = MedianOf({r.x - 40, r.y, 30, r.height});
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.height); ++y)
            for (int x = int(r.x); x < int(r.x + r.width); ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                Rgb c = At(x, y);
                if (std::abs(c.r - road.r) + std::abs(c.g - road.g) + std::abs(c.b - road.b) > 90) ++n;
            }
        return n;
    }
    // The median colour over a grid of samples: blocks passing through barely move it.
    Rgb MedianOf(engine::Rect r) const {
        std::vector<float> rs, gs, bs;
        for (float y = r.y; y < r.y + r.height; y += 7)
            for (float x = r.x; x < r.x + r.width; x += 7) {
                int xi = std::clamp(int(x), 0, kWidth - 1), yi = std::clamp(int(y), 0, kHeight - 1);
                Rgb c = At(xi, yi);
                rs.push_back(c.r), gs.push_back(c.g), bs.push_back(c.b);
            }
        auto mid = [](std::vector<float>& v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        return {mid(rs), mid(gs), mid(bs)};
    }

    std::unique_ptr<engine::sdl::Frontend> frontend_;
    engine::sdl::Pixels pixels_;
};

}  // namespace

TEST_F(PlayShotTest, FiveSecondsInTheHudShowsAndAColourChangeWashesTheRoad) {
    GunGameData::IsGuide(0);
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(StepUntilReal([] { return static_cast<bool>(GunMainLayer::s_instance); }, 60));
    GunAutoplaySource source;
    engine::GameObject* botObject = engine::GameObject::Create("Autoplay");
    engine::Engine::Instance().MarkPersistent(botObject);
    botObject->AddComponent<engine::autoplay::AutoplayBot>()->SetSource(&source);
    GunGlobalFunc::EnterGame(1, "songlist");
    ASSERT_TRUE(StepUntilReal(
        [] {
            return GunGameScene::instance &&
                   GunGameScene::instance->gameState == GunGameScene::eGameState::Gaming;
        },
        60));
    GunGameScene* scene = GunGameScene::instance.get();
    ASSERT_TRUE(StepUntil([&] { return scene->musicPlayTime >= 5; }, 10));
    Shoot("play_5s.png");

    GunGameUILayer* hud = GunGameUILayer::s_instance.get();
    ASSERT_TRUE(hud);
    for (int i = 0; i < hud->hpRoot->childCount(); ++i) {
        engine::GameObject* heart = hud->hpRoot->GetChild(i)->gameObject();
        if (!heart->activeInHierarchy()) continue;
        SCOPED_TRACE(heart->name());
        const engine::Rect r = ScreenRectOf(*heart);
        EXPECT_GT(Inked(r), r.width * r.height / 5) << "a heart shows where it stands";
    }
    const engine::Rect mark = ScreenRectOf(*hud->_dragPlayerPanel->target->gameObject());
    EXPECT_GT(Inked(mark), mark.width * mark.height / 10) << "the aiming mark shows";
    EXPECT_GT(hud->txt_Gold->text.size(), 0u);
    EXPECT_GT(Inked(ScreenRectOf(*hud->txt_Gold->gameObject())), 30) << "the gold figure shows";

    // A colour block's own call, then time for the backdrop to flow to it.
    const engine::Rect road{40, 380, 460, 300};
    const Rgb before = MedianOf(road);
    const engine::Color from = scene->GetCurColor();
    const engine::Color to = scene->GetNextColor();
    GunMaterialColorManager::SetColor(to);
    StepSeconds(2);
    Shoot("play_tint.png");
    const Rgb after = MedianOf(road);
    const float d[3] = {after.r - before.r, after.g - before.g, after.b - before.b};
    const float want[3] = {255 * (to.r - from.r), 255 * (to.g - from.g), 255 * (to.b - from.b)};
    float dot = 0, dd = 0, ww = 0;
    for (int k = 0; k < 3; ++k) dot += d[k] * want[k], dd += d[k] * d[k], ww += want[k] * want[k];
    ASSERT_GT(ww, 0) << "two different colours in the cycle";
    EXPECT_GT(std::sqrt(dd), 12) << "the road visibly changed colour";
    EXPECT_GT(dot / std::sqrt(dd * ww), 0.8f)
        << "toward the new colour: (" << d[0] << ", " << d[1] << ", " << d[2] << ")";
}

// Reduce flashing, checked on what is drawn: a careless bot (misses, hits, colour changes) plays
// a song, every frame of a stretch of it is drawn at fixed steps, and with the setting no frame's
// mean brightness differs from the one before by more than 10 % of full scale. The stretch is
// measured without the setting too and both figures are printed, so the run shows what the
// setting takes away.
class FlashTest : public PlayShotTest, public testing::WithParamInterface<bool> {};

TEST_P(FlashTest, ReduceFlashingLeavesNoFrameWhoseBrightnessJumps) {
    const bool reduce = GetParam();
    auto meanBrightness = [&] {
        frontend_->DrawNow();
        const engine::sdl::Pixels p = frontend_->Capture();
        double sum = 0;
        for (int y = 0; y < p.height; y += 2)
            for (int x = 0; x < p.width; x += 2) {
                const uint32_t c = p.At(x, y);
                sum += 0.2126 * (c >> 24) + 0.7152 * ((c >> 16) & 0xFF) + 0.0722 * ((c >> 8) & 0xFF);
            }
        return sum / ((p.height / 2) * (p.width / 2)) / 255.0;
    };
    GunGameData::IsGuide(0);
    GunGameData::ReduceFlashing(reduce);
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(StepUntilReal([] { return static_cast<bool>(GunMainLayer::s_instance); }, 60));
    GunAutoplaySource source;
    source.acceptRelive = true;
    engine::GameObject* botObject = engine::GameObject::Create("Autoplay");
    engine::Engine::Instance().MarkPersistent(botObject);
    auto* bot = botObject->AddComponent<engine::autoplay::AutoplayBot>();
    bot->SetSource(&source);
    bot->accuracy = 0.6f;
    GunGlobalFunc::EnterGame(2, "songlist");
    ASSERT_TRUE(StepUntilReal(
        [] {
            return GunGameScene::instance &&
                   GunGameScene::instance->gameState == GunGameScene::eGameState::Gaming;
        },
        60));
    GunGameScene* scene = GunGameScene::instance.get();
    double previous = meanBrightness(), jump = 0;
    for (int frame = 0; frame < 60 * 12 && GunGameScene::instance; ++frame) {
        StepFrames(1);
        const double now = meanBrightness();
        // The relive offer and its lead-in dim the whole screen on purpose; the play's own
        // frames are what is measured.
        if (GunGameScene::instance && scene->gameState == GunGameScene::eGameState::Gaming)
            jump = std::max(jump, std::abs(now - previous));
        previous = now;
    }
    ASSERT_TRUE(GunGameScene::instance) << "the stretch outlasted the play";
    EXPECT_GT(scene->missCount, 0) << "the stretch has misses, whose flashes it measures";
    std::printf("largest frame-to-frame change of mean brightness %s: %.1f %% of full scale\n",
                reduce ? "with reduce flashing" : "as designed", jump * 100);
    if (reduce) EXPECT_LE(jump, 0.10);
}

INSTANTIATE_TEST_SUITE_P(Setting, FlashTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "ReduceFlashing" : "AsDesigned"; });
