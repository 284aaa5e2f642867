/*
 * Checks how vibration requests are filtered, delayed and handed to a replaceable vibrator, and
 * which fixed values the platform variants report. The fixture installs a recorder that turns
 * calls into short strings, so tests compare plain text in order. The vibrator, the last vibration
 * time and the init flag are static state that outlives a test, hence the swap in SetUp and
 * TearDown. Two tests drop the recorder to reach the desktop vibrator and read the log or a rumble
 * callback instead.
 */
#include "game/base/Vibration.h"

#include <vector>

#include "engine/input/Input.h"
#include "engine/store/SettingsStore.h"
#include "game/base/GunPlatformUtil.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

// A pattern is recorded by its length and repeat count only: {100, 50} with -1 becomes
// "pattern2/-1", so its timings are not compared.
class RecordingVibrator : public IVibrator {
public:
    explicit RecordingVibrator(std::vector<std::string>* log) : log_(log) {}
    void Vibrate(int64_t ms) override { log_->push_back(std::to_string(ms)); }
    void Vibrate(const std::vector<int64_t>& p, int repeat) override {
        log_->push_back("pattern" + std::to_string(p.size()) + "/" + std::to_string(repeat));
    }
    void Vibrate() override { log_->push_back("default"); }
    void Cancel() override { log_->push_back("cancel"); }

private:
    std::vector<std::string>* log_;
};

}  // namespace

class VibrationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Vibration::SetVibrator(std::make_unique<RecordingVibrator>(&calls));
        StepFrames(1);  // real time moves past the start
    }
    void TearDown() override {
        // The recorder holds a pointer to the fixture's own list, so it is dropped before that
        // list is destroyed.
        Vibration::SetVibrator(nullptr);
        EngineTest::TearDown();
    }
    std::vector<std::string> calls;
};

TEST_F(VibrationTest, HitsCloserThanThirtyMillisecondsVibrateOnce) {
    struct Case {
        float gap;
        size_t vibrations;
    };
    for (Case c : {Case{0.020f, 1}, Case{0.040f, 2}}) {
        SCOPED_TRACE(c.gap);
        calls.clear();
        // Puts distance to the previous case's last hit, which could otherwise suppress this
        // case's first one.
        StepFrames(10);
        GunPlatform_Android().vibrate(0);
        StepFrames(1, c.gap);
        GunPlatform_Android().vibrate(0);
        EXPECT_EQ(calls.size(), c.vibrations);
        EXPECT_EQ(calls.front(), "40");
    }
}

TEST_F(VibrationTest, SettingOffChangesNothing) {
    engine::SettingsStore::Current().SetInt("vibrate", 0);
    float before = Vibration::lastVibrateTime;
    Vibration::Vibrate(40);
    Vibration::Vibrate({100, 50}, 1);
    EXPECT_TRUE(calls.empty());
    // A suppressed request must not move the time stamp, or it could hold back the next real
    // vibration.
    EXPECT_EQ(Vibration::lastVibrateTime, before);
    engine::SettingsStore::Current().SetInt("vibrate", 1);
    Vibration::Vibrate({100, 50}, -1);
    Vibration::Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"pattern2/-1", "cancel"}));
}

TEST_F(VibrationTest, DelayedVibrationsFireOnceEachAfterTheirFrames) {
    Vibration::VibrateDelay(100, 5);
    Vibration::VibrateDelay(100, 2);
    std::vector<int> firedAt;
    for (int frame = 1; frame <= 8; ++frame) {
        size_t before = calls.size();
        StepFrames(1);
        if (calls.size() > before) firedAt.push_back(frame);
    }
    // Queued with 5 frames and then 2, they fire at 2 and 5: each entry counts down on its own,
    // whatever the queue order.
    EXPECT_EQ(firedAt, (std::vector<int>{2, 5}));
    EXPECT_EQ(calls, (std::vector<std::string>{"15", "15"}));
    ASSERT_NE(Vibration::vb(), nullptr);
    EXPECT_TRUE(Vibration::vb()->countList.empty());
}

TEST_F(VibrationTest, PlatformVariantsAnswerTheirFixedValues) {
    auto* pc = GunPlatformUtil::getInstance();
    EXPECT_TRUE(log_.Contains("GunPlatform_PC.init"));
    EXPECT_EQ(pc->getTotalRam(), 8000000000LL);
    EXPECT_EQ(pc->totalRam, 8000000000LL);
    EXPECT_EQ(pc->getCPUInfo(), "4-1300000");
    EXPECT_EQ(pc->getDeviceModel(), "PC");
    EXPECT_EQ(pc->getApiLevel(), 30);
    EXPECT_FALSE(pc->checkREADPHONESTATE());
    EXPECT_EQ(pc->getCountryZipCode(), "US");
    pc->vibrate(0);
    // The recorder is still installed, so an empty list shows that the PC variant did not reach
    // it.
    EXPECT_TRUE(calls.empty());

    GunPlatform_Android android;
    EXPECT_EQ(android.getTotalRam(), 2000000000LL);
    EXPECT_EQ(android.getCPUInfo(), "0-0");
    EXPECT_EQ(android.getDeviceModel(), "unknown-android");
    GunPlatformUtil base;
    EXPECT_EQ(base.getCPUInfo(), "0_0");
    EXPECT_TRUE(base.checkREADPHONESTATE());
}

TEST_F(VibrationTest, DesktopVibratorLogsWhatAPhoneWouldDo) {
    Vibration::SetVibrator(nullptr);
    // With the flag cleared and no vibrator set, the next request ends up at the desktop one.
    Vibration::inited = false;
    Vibration::Vibrate(40);
    EXPECT_TRUE(log_.Contains("Vibrator: vibrate 40 ms"));
}

// A desktop's vibration switch is not for nothing: the hit vibration shakes the gamepads (the
// frontend's rumble, tested with a virtual pad in the input tests), and the switch stops that too.
TEST_F(VibrationTest, OnADesktopTheHitVibrationShakesTheGamepadsWhileTheSwitchIsOn) {
    std::vector<int> rumbles;
    engine::input::Input::current().SetRumbler([&](int ms) {
        rumbles.push_back(ms);
        return true;
    });
    Vibration::SetVibrator(nullptr);
    Vibration::inited = false;
    Vibration::Vibrate(40);
    EXPECT_TRUE(log_.Contains("Vibrator: vibrate 40 ms (gamepad)"));
    DesktopVibrator pad;
    pad.Vibrate({0, 100, 50, 60}, -1);
    pad.Cancel();
    // The pattern alternates pause and pulse, and only the pulses count: 100 + 60 = 160. Cancel
    // arrives as 0.
    EXPECT_EQ(rumbles, (std::vector<int>{40, 160, 0}));

    engine::SettingsStore::Current().SetInt("vibrate", 0);
    // Rules out the minimum gap between hits as the reason for silence, leaving only the switch.
    Vibration::lastVibrateTime = -1;
    Vibration::Vibrate(40);
    EXPECT_EQ(rumbles.size(), 3u) << "the switch is off";
    // The callback captures a local vector by reference, so it must not outlive this test.
    engine::input::Input::current().SetRumbler(nullptr);
}
