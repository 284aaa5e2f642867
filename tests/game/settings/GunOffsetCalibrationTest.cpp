// The audio offset calibration and the sound rows of the settings page: scripted taps with a
// known lateness and jitter (taps on the count-in, double taps, outliers, the panel's own
// buttons) recover the lateness within 2 ms at 60 frames a second, since each tap carries when
// it happened, whether made by the pointer, the space key or the pad's A; the result is applied
// to the profile (by the pad too, once the measure is over); too few taps give none. The sliders set the
// volumes and the drag sensitivity.
#include "game/settings/GunOffsetCalibration.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/settings/GunSetLayer.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/settings/SettingsFixture.h"

using namespace testing_support;

namespace {

constexpr const char* kPanel = "Canvas/SafeArea/GunSetLayer/calibratePanel/content";

enum class Hand { Pointer, Space, Pad };

class CalibrationTest : public settings_test::SettingsTest {
protected:
    // The pad's A as the platform hands it over: it went down `age` seconds ago.
    void PadA(double age) {
        auto& in = engine::input::Input::current();
        padClock_ += 1;
        using K = engine::input::Sample::Kind;
        in.Push({K::PadDown, padClock_ - age, static_cast<int>(engine::input::PadButton::A)}, padClock_);
        in.Push({K::PadUp, padClock_, static_cast<int>(engine::input::PadButton::A)}, padClock_);
    }
    double padClock_ = 10;

    // Where the click track is heard now (what the next frame's input stage will read).
    double Heard() const { return player_->heardTime(); }

    // Plays the track at 60 frames a second; a tap at track moment t goes in, with how long ago
    // it happened, before the first frame whose input stage comes after t, by the hand given.
    void TapAt(const std::vector<double>& moments, Hand hand = Hand::Pointer) {
        size_t next = 0;
        while (calibration_->running()) {
            auto& events = engine::EventSystem::current();
            for (; next < moments.size() && moments[next] <= Heard(); ++next) {
                const auto age = static_cast<float>(Heard() - moments[next]);
                if (hand == Hand::Space) {
                    events.KeyDown(engine::Key::Space, age);
                } else if (hand == Hand::Pad) {
                    PadA(age);
                } else {
                    events.PointerDown(1, {540, 1200}, age);
                    events.PointerUp(1, {540, 1200});
                }
            }
            StepFrames(1);
        }
    }

    void Begin() {
        set_ = Open();
        ASSERT_TRUE(Tap("Canvas/SafeArea/GunSetLayer/panel/btn_offset"));
        calibration_ = set_->calibration;
        ASSERT_TRUE(calibration_->running());
        player_ = calibration_->gameObject()->GetComponentInChildren<engine::AudioSource>();
        ASSERT_NE(player_, nullptr);
        EXPECT_TRUE(player_->isPlaying());
    }

    GunSetLayer* set_ = nullptr;
    GunOffsetCalibration* calibration_ = nullptr;
    engine::AudioSource* player_ = nullptr;
};

// Jitter of a steady hand, in ms, one per measured click: symmetric, with one early and one
// late slip that the median shrugs off.
const double kJitterMs[GunOffsetCalibration::kTaps] = {6,   -6, 3,  -3, 9,  -9, 0,   12,
                                                       -12, 1,  -1, 5,  -5, 60, -45, 0};

struct LatenessCase {
    const char* name;
    double lateMs;
    int expectMs;  // the profile accepts -200..200
    Hand hand;
};

class Lateness : public CalibrationTest, public testing::WithParamInterface<LatenessCase> {};

TEST_P(Lateness, ScriptedTapsRecoverHowLateThePlayerHears) {
    const LatenessCase c = GetParam();
    Begin();
    std::vector<double> taps;
    // Taps on the count-in are not measured; a double tap on one click counts once.
    for (int i = 0; i < GunOffsetCalibration::kCountIn; ++i)
        taps.push_back(GunOffsetCalibration::ClickTime(i));
    for (int k = 0; k < GunOffsetCalibration::kTaps; ++k) {
        const int click = GunOffsetCalibration::kCountIn + k;
        const double at = GunOffsetCalibration::ClickTime(click) + (c.lateMs + kJitterMs[k]) / 1000;
        taps.push_back(at);
        if (k == 3) taps.push_back(at + 0.09);
    }
    std::sort(taps.begin(), taps.end());
    TapAt(taps, c.hand);
    EXPECT_EQ(calibration_->offsets().size(), static_cast<size_t>(GunOffsetCalibration::kTaps));
    ASSERT_TRUE(calibration_->resultMs());
    EXPECT_NEAR(*calibration_->resultMs(), c.expectMs, 2);
    const auto* result =
        engine::GameObject::Find(std::string(kPanel) + "/result")->GetComponent<engine::Text>();
    EXPECT_NE(result->text.find(std::to_string(std::abs(*calibration_->resultMs()))), std::string::npos)
        << result->text;

    EXPECT_EQ(GunGameData::AudioOffsetMs(), 0) << "nothing is stored before the player applies it";
    auto* apply =
        engine::GameObject::Find(std::string(kPanel) + "/btn_apply")->GetComponent<engine::Button>();
    if (c.hand == Hand::Pad) {
        // The measure over, the pad's A presses the chosen button again.
        engine::Focus::current().SetFocus(apply);
        PadA(0);
        StepFrames(1);
    } else {
        ASSERT_TRUE(Tap(std::string(kPanel) + "/btn_apply"));
    }
    EXPECT_NEAR(GunGameData::AudioOffsetMs(), c.expectMs, 2);
    EXPECT_FALSE(calibration_->gameObject()->activeSelf()) << "the panel closes";
    StepFrames(1);
    const auto* row = engine::GameObject::Find("Canvas/SafeArea/GunSetLayer/panel/btn_offset/text_offset")
                          ->GetComponent<engine::Text>();
    EXPECT_NE(row->text.find(std::to_string(std::abs(GunGameData::AudioOffsetMs()))), std::string::npos)
        << "the settings row shows the stored offset: " << row->text;
}

INSTANTIATE_TEST_SUITE_P(Cases, Lateness,
                         testing::Values(LatenessCase{"OnTime", 0, 0, Hand::Pointer},
                                         LatenessCase{"Late37", 37, 37, Hand::Pointer},
                                         LatenessCase{"Early52BySpace", -52, -52, Hand::Space},
                                         LatenessCase{"Late64ByPad", 64, 64, Hand::Pad},
                                         LatenessCase{"Late150", 150, 150, Hand::Pointer},
                                         LatenessCase{"LateBeyondTheRange", 230, 200, Hand::Pointer}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CalibrationTest, TooFewTapsGiveNoResultAndTheButtonsAreNotTaps) {
    Begin();
    // Five taps, and presses on the panel's close button's neighbour "try again" are not taps.
    std::vector<double> taps;
    for (int k = 0; k < 5; ++k)
        taps.push_back(GunOffsetCalibration::ClickTime(GunOffsetCalibration::kCountIn + k));
    TapAt(taps);
    EXPECT_EQ(calibration_->offsets().size(), 5u);
    EXPECT_FALSE(calibration_->resultMs());
    EXPECT_FALSE(
        engine::GameObject::Find(kPanel)->transform()->Find("btn_apply")->gameObject()->activeSelf());
    ASSERT_TRUE(Tap(std::string(kPanel) + "/btn_again"));
    EXPECT_TRUE(calibration_->running()) << "a new run of the click track";
    EXPECT_TRUE(calibration_->offsets().empty()) << "the button's press was not a tap";
    ASSERT_TRUE(Tap(std::string(kPanel) + "/btn_close"));
    EXPECT_FALSE(calibration_->running());
    EXPECT_FALSE(player_->isPlaying()) << "the clicks stop with the panel";
    EXPECT_EQ(GunGameData::AudioOffsetMs(), 0);
}

TEST(CalibrationMedian, IsTheMiddleOfTheTapsInWholeMilliseconds) {
    EXPECT_FALSE(GunOffsetCalibration::MedianMs({}));
    EXPECT_EQ(GunOffsetCalibration::MedianMs({0.030}), 30);
    EXPECT_EQ(GunOffsetCalibration::MedianMs({0.040, -0.5, 0.020}), 20);
    EXPECT_EQ(GunOffsetCalibration::MedianMs({0.010, 0.020, 0.9, -0.9}), 15);
}

TEST_F(CalibrationTest, TheSoundRowsSetTheVolumesAndTheSensitivity) {
    GunSetLayer* set = Open();
    set->musicSlider->SetValue(0.3f);
    set->soundSlider->SetValue(0.6f);
    set->sensitivitySlider->SetValue(1.5f);
    EXPECT_FLOAT_EQ(engine::AudioSystem::Instance().categoryVolume(engine::AudioCategory::Music), 0.3f);
    EXPECT_FLOAT_EQ(engine::AudioSystem::Instance().categoryVolume(engine::AudioCategory::Effects), 0.6f);
    EXPECT_FLOAT_EQ(engine::SettingsStore::Current().GetFloat("SoundVolume"), 0.6f);
    EXPECT_FLOAT_EQ(GunGameData::DragSensitivity(), 1.5f);
    auto value = [](const char* row) {
        return engine::GameObject::Find(std::string("Canvas/SafeArea/GunSetLayer/panel/") + row + "/value")
            ->GetComponent<engine::Text>()
            ->text;
    };
    EXPECT_EQ(value("musicRow"), "30%");
    EXPECT_EQ(value("soundRow"), "60%");
    EXPECT_EQ(value("sensitivityRow"), "1.5x");
    // Dragged to the far left, the sensitivity stops at its least.
    ASSERT_TRUE(DragFrom("Canvas/SafeArea/GunSetLayer/panel/sensitivityRow/slider/handle", {-600, 0}));
    EXPECT_FLOAT_EQ(GunGameData::DragSensitivity(), GunGameData::kMinDragSensitivity);
    EXPECT_EQ(value("sensitivityRow"), "0.5x");
}

// A knob at either end of its bar sticks out past the bar by half its width; a player grabs the
// knob wherever they see it, that outer half included.
TEST_F(CalibrationTest, AKnobAtTheEndOfItsBarCanBeGrabbedWhereItSticksOut) {
    GunSetLayer* set = Open();
    set->musicSlider->SetValue(1.f);
    engine::GameObject* knob =
        engine::GameObject::Find("Canvas/SafeArea/GunSetLayer/panel/musicRow/slider/handle");
    ASSERT_TRUE(knob);
    const engine::Rect bar = ScreenRectOf(*set->musicSlider->gameObject());
    const engine::Rect r = ScreenRectOf(*knob);
    ASSERT_GT(r.x + r.width, bar.x + bar.width) << "the knob reaches past the bar's end";
    const engine::Vec2 outer{r.x + r.width - 2, r.y + r.height / 2};
    Drag(outer, {bar.x + bar.width / 2, outer.y});
    EXPECT_NEAR(engine::AudioSystem::Instance().categoryVolume(engine::AudioCategory::Music), 0.5f, 0.05f);
}

}  // namespace
