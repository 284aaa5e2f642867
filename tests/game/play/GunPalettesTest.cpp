// The play's colours for each colour vision, seen through a simulation of that vision (the
// Machado, Oliveira and Fernandes 2009 matrices at full severity, applied in linear RGB), and
// measured as CIELAB distances: every two colours of a palette, and each colour against every
// backdrop, stay apart. The scene takes the palette of the profile's vision; reduce flashing keeps
// the backdrop's blink and the miss flashes off, and the large aim mark is drawn larger only.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/ui/RectTransform.h"
#include "game/play/GunMaterialColor.h"
#include "game/play/GunPalettes.h"
#include "tests/game/play/PlayFixture.h"

using namespace play_test;
using Vision = GunGameData::ColourVision;

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Lab = std::array<double, 3>;

const Matrix& Simulation(Vision v) {
    static const Matrix identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    static const Matrix protanopia{
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
    static const Matrix deuteranopia{
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
    static const Matrix tritanopia{
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};
    switch (v) {
        case Vision::Protanopia:
            return protanopia;
        case Vision::Deuteranopia:
            return deuteranopia;
        case Vision::Tritanopia:
            return tritanopia;
        case Vision::Standard:
            break;
    }
    return identity;
}

double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The colour as a viewer with vision `v` sees it, in CIELAB (D65).
Lab Seen(engine::Color c, Vision v) {
    const double in[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    const Matrix& m = Simulation(v);
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Distance(const Lab& a, const Lab& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

double Closest(const std::vector<engine::Color>& palette, Vision v) {
    double closest = 1e9;
    for (size_t i = 0; i < palette.size(); ++i)
        for (size_t j = i + 1; j < palette.size(); ++j)
            closest = std::min(closest, Distance(Seen(palette[i], v), Seen(palette[j], v)));
    return closest;
}

// The scene template's own colours and its backdrops' base shades.
std::vector<engine::Color> Standard() {
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Scene/Scene1");
    EXPECT_TRUE(tmpl);
    return tmpl ? tmpl->Build()->GetComponent<GunGameScene>()->listColors : std::vector<engine::Color>{};
}
std::vector<engine::Color> Backdrops() {
    std::vector<engine::Color> out;
    for (int i = 1; i <= 5; ++i) {
        auto tmpl = engine::Resources::LoadTemplate("Prefabs/Bg/bg" + std::to_string(i));
        EXPECT_TRUE(tmpl) << i;
        if (tmpl) out.push_back(tmpl->Build()->GetComponent<GunFluidTarget>()->color);
    }
    return out;
}

// Apart enough to tell at a glance on the road (a CIELAB distance of about 2 is the least a
// trained eye tells apart side by side; blocks pass in a fraction of a second).
constexpr double kApart = 30;

using PalettesTest = PlayTest;

TEST_F(PalettesTest, EachVisionsColoursStayApartAndOffTheBackdropsAsThatVisionSeesThem) {
    const std::vector<engine::Color> backdrops = Backdrops();
    ASSERT_EQ(backdrops.size(), 5u);
    // The standard colours under normal vision, as a yardstick, and where they fail: under
    // tritanopia two of them are hard to tell apart, which is why the palettes exist.
    EXPECT_GE(Closest(Standard(), Vision::Standard), kApart);
    EXPECT_LT(Closest(Standard(), Vision::Tritanopia), kApart);
    for (Vision v : {Vision::Deuteranopia, Vision::Protanopia, Vision::Tritanopia}) {
        SCOPED_TRACE(static_cast<int>(v));
        const std::vector<engine::Color>& palette = GunPalettes::For(v);
        ASSERT_GE(palette.size(), 5u) << "as many colours as the scene cycles through";
        EXPECT_GE(Closest(palette, v), kApart);
        // A player with typical sight sharing the machine still tells them apart.
        EXPECT_GE(Closest(palette, Vision::Standard), 20);
        for (const engine::Color& c : palette)
            for (const engine::Color& bg : backdrops)
                EXPECT_GE(Distance(Seen(c, v), Seen(bg, v)), kApart) << "a colour close to a backdrop";
    }
    EXPECT_TRUE(GunPalettes::For(Vision::Standard).empty()) << "the standard vision keeps the template's";
}

TEST_F(PalettesTest, APlayTakesTheProfilesVisionAndReduceFlashingKeepsTheFlashesOff) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce flashing" : "flashes");
        GunGameData::Vision(Vision::Tritanopia);
        GunGameData::ReduceFlashing(reduce);
        GunGameData::LargeAimMark(reduce);
        std::vector<NodeData> map = {Entry(1, eBlockType::Gold, 30.f)};
        Begin(1, map);
        ASSERT_TRUE(scene_);
        EXPECT_EQ(scene_->listColors, GunPalettes::For(Vision::Tritanopia));
        scene_->MissBlock();
        scene_->ColiderBlock(eBlockType::Gold);
        auto* corner = engine::GameObject::Find("Scene1/CameraRig/Corner")->GetComponent<engine::Animator>();
        EXPECT_EQ(corner->GetCurrentAnimatorStateInfo().IsName("screen_red"), !reduce);
        auto* blink =
            scene_->bgObj->transform()->Find("blink")->gameObject()->GetComponent<engine::Animator>();
        EXPECT_EQ(blink->GetCurrentAnimatorStateInfo().name.rfind("blink", 0) == 0, !reduce);
        // Drawn 1.5 times larger, judged as wide as ever.
        engine::RectTransform* mark = Panel()->target->rectTransform();
        EXPECT_FLOAT_EQ(mark->localScale().x, reduce ? DragPlayerPanel::kLargeMark : 1.f);
        EXPECT_FLOAT_EQ(Gun()->mSizeOffset, Panel()->sizeOffset)
            << "the hit width is the mark's width, unscaled";
        EXPECT_FLOAT_EQ(Panel()->sizeOffset,
                        mark->sizeDelta().x / GunLayerManager::width() * scene_->roadWidth);
        engine::DestroyImmediate(scene_->gameObject());
        if (auto* hud = Hud()) engine::DestroyImmediate(hud->gameObject());
        testing_support::StepFrames(1);
    }
}

}  // namespace
