// The game's core services: levelled log, the two singleton bases, the timer service, object
// pools and the global helpers.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/BuildSettings.h"
#include "engine/platform/OpenUrl.h"
#include "game/base/GunGameLog.h"
#include "game/base/GunGlobalFunc.h"
#include "game/base/GunPoolItem.h"
#include "game/base/GunRandomUtil.h"
#include "game/base/GunTimerUtil.h"
#include "game/base/MonoSingleton.h"
#include "game/base/PoolManager.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::EngineTest;
using testing_support::ReadFile;
using testing_support::SourceDir;
using testing_support::StepFrames;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {
struct CoreServicesTest : EngineTest {};
}  // namespace

// The count is shared by all instances and is never reset, so the exact totals below rely on one
// test using this class.
class Counted : public MonoSingleton<Counted> {
public:
    static inline int inits = 0;
    void Init() override { ++inits; }
};

// With the level at Warn, the first two calls leave no line. The "warning: " and "error: " parts
// stand before the game's own [LEVEL]-- prefix, and {0} and {1} are filled by position.
TEST_F(CoreServicesTest, LogThresholdDropsLowerLevelsAndPrefixesTheRest) {
    GunGameLog::DebugLevel = EDebugLevel::Warn;
    GunGameLog::Debug("d");
    GunGameLog::Info("i {0}", 1);
    GunGameLog::Warn("w {0}/{1}", 1, 2);
    GunGameLog::Error("e");
    auto lines = log_.Lines();
    // Stops the test here on a wrong count, since the indexing below would read past the end.
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "warning: [WARN]--w 1/2");
    EXPECT_EQ(lines[1], "error: [ERROR]--e");
    // The level is static, so this value stays in force after the test.
    GunGameLog::DebugLevel = EDebugLevel::Debug;
    GunGameLog::Debug("now {0}", "shown");
    EXPECT_TRUE(log_.Contains("[DEBUG]--now shown"));
}

TEST_F(CoreServicesTest, MonoSingletonIsFoundOrCreatedOnceAndDuplicatesDestroyThemselves) {
    Counted* first = Counted::Instance();
    ASSERT_NE(first, nullptr);
    // The trailing space is part of the generated name.
    EXPECT_EQ(first->gameObject()->name(), "Counted(Singleton) ");
    EXPECT_EQ(Counted::Instance(), first);
    EXPECT_EQ(Counted::inits, 1);

    GameObject* other = GameObject::Create("other");
    // The returned pointer is not kept, because the component is already destroyed by the time the
    // call is over.
    other->AddComponent<Counted>();
    EXPECT_EQ(other->GetComponent<Counted>(), nullptr) << "the duplicate destroyed itself at once";
    EXPECT_EQ(Counted::Instance(), first);

    Engine::Instance().ResetActiveScene("next");  // the singleton's object survives scene changes
    EXPECT_EQ(Counted::Instance(), first);

    // Destroying the object must also clear the stored instance, or the next call would return a
    // dangling pointer.
    DestroyImmediate(first->gameObject());
    Counted* second = Counted::Instance();
    // Only checked for null: the new object may reuse the old address, so comparing it with first
    // would prove nothing.
    EXPECT_NE(second, nullptr);
    // The two runs belong to first and second, which also shows that the duplicate never ran Init.
    EXPECT_EQ(Counted::inits, 2) << "a singleton created by Instance is initialised afresh";
}

// Events due in the same frame run in reverse order of scheduling. Callers that need a fixed order
// must not rely on the order in which they added equal delays.
TEST_F(CoreServicesTest, TimersDueTogetherRunLatestScheduledFirst) {
    auto* timers = GunTimerUtil::Instance();
    std::vector<std::string> ran;
    timers->After(0.1f, [&] { ran.push_back("first"); });
    timers->After(0.1f, [&] { ran.push_back("second"); });
    timers->After(0.1f, [&] { ran.push_back("third"); });
    StepFrames(7);
    EXPECT_EQ(ran, (std::vector<std::string>{"third", "second", "first"}));
}

// A zero delay never runs inside After itself. An event added from a callback is left for the
// following frame, so the two run at scheduled + 1 and scheduled + 2 and a callback that
// reschedules itself cannot loop within one frame.
TEST_F(CoreServicesTest, DelayZeroRunsNextFrameAndNewEventsWaitAFrame) {
    auto* timers = GunTimerUtil::Instance();
    StepFrames(1);
    std::vector<int> frames;
    timers->After(0, [&] {
        frames.push_back(Time::frameCount());
        timers->After(0, [&] { frames.push_back(Time::frameCount()); });
    });
    const int scheduled = Time::frameCount();
    StepFrames(3);
    EXPECT_EQ(frames, (std::vector<int>{scheduled + 1, scheduled + 2}));
}

// The event is due first after 0.5 s and then every 0.5 s, three runs in all. With steps of 1/60
// s, 31 frames pass 0.5 s, and 62 more reach about 1.55 s, past the runs at 1.0 and 1.5.
TEST_F(CoreServicesTest, TimersHoldAtTimeScaleZeroAndRepeatAtTheirInterval) {
    auto* timers = GunTimerUtil::Instance();
    int runs = 0;
    timers->AddTimeEvent(TimeEvent::Make(
        0.5f, [&] { ++runs; }, 3, 0.5f));
    // Timers count scaled time, so these 120 frames use up none of the delay.
    Time::SetTimeScale(0);
    StepFrames(120);
    EXPECT_EQ(runs, 0);
    Time::SetTimeScale(1);
    StepFrames(31);
    EXPECT_EQ(runs, 1);
    StepFrames(62);
    EXPECT_EQ(runs, 3);
    StepFrames(120);
    EXPECT_EQ(runs, 3);
    // An event is dropped from the schedule once its last run is done.
    EXPECT_EQ(timers->scheduledCount(), 0u);
}

// Relies on the reverse order shown above: b was added last and runs first, so it can remove a
// while a is due in the same frame but has not run.
TEST_F(CoreServicesTest, RemovingEventsDuringTheWalkIsSafe) {
    auto* timers = GunTimerUtil::Instance();
    std::vector<std::string> ran;
    std::shared_ptr<TimeEvent> a, b;
    a = timers->After(0.1f, [&] { ran.push_back("a"); });
    // Captures a by reference, so the callback sees the handle as it is when the timer fires.
    b = timers->After(0.1f, [&] {
        ran.push_back("b");
        timers->RemoveTimeEvent(a);  // not yet reached in this walk
    });
    StepFrames(10);
    EXPECT_EQ(ran, (std::vector<std::string>{"b"}));
    int zero = 0;
    // The third argument is the number of runs; zero means the callback is not called even once.
    timers->AddTimeEvent(TimeEvent::Make(
        0, [&] { ++zero; }, 0));
    StepFrames(2);
    EXPECT_EQ(zero, 0) << "an event with no runs left is ignored";
}

namespace {
// Points the resource lookup at the test's own folder and writes a small prefab there, so a prefab
// is found as folder, name and .json without the game's assets.
struct PoolTest : EngineTest {
    void SetUp() override {
        EngineTest::SetUp();
        Resources::SetRoots({data_.path()});
        testing_support::WriteFile(data_ / "Prefabs/Games/fx.json",
                                   R"({"name":"fx","children":[{"name":"spark"}]})");
    }
};
}  // namespace

// With a and b both in use the pool is empty. Releasing a makes it the only idle object, so the
// next request must return that same pointer.
TEST_F(PoolTest, PoolsCloneWhenEmptyAndReuseReleasedObjects) {
    GameObject* a = PoolManager::CreatePref("fx", "Prefabs/Games");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "fx");
    EXPECT_TRUE(a->activeSelf());
    GameObject* b = PoolManager::CreatePref("fx", "Prefabs/Games");
    EXPECT_NE(a, b) << "an empty pool clones";
    PoolManager::Release(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->parent(), PoolManager::PoolRoot());
    EXPECT_EQ(PoolManager::PoolRoot()->gameObject()->name(), "PoolRoot");
    EXPECT_EQ(PoolManager::CreatePref("fx", "Prefabs/Games"), a) << "a released object is handed out again";
    // A prefab that cannot be found gives null, which callers have to check.
    EXPECT_EQ(PoolManager::CreatePref("missing", "Prefabs/Games"), nullptr);
}

TEST_F(PoolTest, ExpansionPreparesIdleObjectsAndReleaseOfAnUnknownNameDestroys) {
    PoolManager::PoolExpansion("fx", 4, 0, "Prefabs/Games");
    ASSERT_NE(PoolManager::FindPool("fx"), nullptr);
    EXPECT_EQ(PoolManager::FindPool("fx")->idleCount(), 4u);
    // The Ref turns false once its object is destroyed, where a raw pointer would dangle.
    Ref<GameObject> stray(GameObject::Create("not-pooled"));
    // No pool carries this name, so there is nowhere to keep the object and Release destroys it.
    PoolManager::Release(stray.get());
    StepFrames(1);
    EXPECT_FALSE(stray);
}

// Clear removes the pools and their idle objects, but not what was handed out. An object in use
// stays a child of PoolRoot, which is why one child remains.
TEST_F(PoolTest, ClearDestroysIdleObjectsAndPoolsRebuildAfterwards) {
    PoolManager::PoolExpansion("fx", 3, 0, "Prefabs/Games");
    GameObject* inUse = PoolManager::CreatePref("fx", "Prefabs/Games");
    Ref<GameObject> inUseRef(inUse);
    PoolManager::Clear();
    StepFrames(1);
    EXPECT_EQ(PoolManager::FindPool("fx"), nullptr);
    EXPECT_TRUE(inUseRef) << "objects in use are left to their users";
    ASSERT_EQ(PoolManager::PoolRoot()->childCount(), 1) << "the idle three are gone";
    EXPECT_EQ(PoolManager::PoolRoot()->GetChild(0)->gameObject(), inUse);
    GameObject* again = PoolManager::CreatePref("fx", "Prefabs/Games");
    ASSERT_NE(again, nullptr);
    PoolManager::Release(again);
    // The pool was rebuilt by the request above and counts only the object released into it, not
    // the older one still in use.
    EXPECT_EQ(PoolManager::FindPool("fx")->idleCount(), 1u);
}

// The values sit on both sides of each limit: 100 and 500 still belong to the lower sprite, 101
// and 501 to the next. A difficulty out of range gives an empty string.
TEST_F(CoreServicesTest, GlobalHelpers) {
    EXPECT_EQ(GunGlobalFunc::DifficultToString(1), "EASY");
    EXPECT_EQ(GunGlobalFunc::DifficultToString(3), "HARD");
    EXPECT_EQ(GunGlobalFunc::DifficultToString(4), "");
    EXPECT_EQ(GunGlobalFunc::GetDiamondSprite(100), "icn_zs1");
    EXPECT_EQ(GunGlobalFunc::GetDiamondSprite(101), "icn_zs2");
    EXPECT_EQ(GunGlobalFunc::GetDiamondSprite(500), "icn_zs2");
    EXPECT_EQ(GunGlobalFunc::GetDiamondSprite(501), "icn_zs3");
    const DateTime evening = DateTime::FromParts(2025, 12, 31, 23, 59);
    // Two minutes apart but across midnight, so it counts: calendar days are compared, not elapsed
    // time.
    EXPECT_TRUE(GunGlobalFunc::IsNewerDay(DateTime::FromParts(2026, 1, 1, 0, 1), evening));
    EXPECT_FALSE(GunGlobalFunc::IsNewerDay(DateTime::FromParts(2025, 12, 31, 23, 59, 59), evening));
    EXPECT_FALSE(GunGlobalFunc::IsNewerDay(evening, DateTime::FromParts(2026, 1, 1)));
    for (int i = 0; i < 200; ++i) {
        // Both bounds are inclusive; the third argument varies so that many draws are tried.
        const int r = GunRandomUtil::getRandom(3, 5, i);
        EXPECT_TRUE(r >= 3 && r <= 5) << r;
    }
    // The tolerance is 1000 ms, as the two clocks are read one after the other.
    EXPECT_NEAR(static_cast<double>(GunRandomUtil::getTimeStamp()), static_cast<double>(Clock::UnixMillis()),
                1000);
}

// A desktop build names no store and no publisher site (the shipped settings): rating opens no
// phone store's address, and Privacy and Terms open the pages shipped beside the settings, or
// nothing (and say so) when they are missing. No placeholder address is ever opened.
TEST_F(CoreServicesTest, ADesktopBuildOpensItsOwnLegalPagesAndNoStore) {
    // Read from the source tree, so an address added to the shipped settings fails this test.
    const std::string shipped = ReadFile(SourceDir() / "assets/settings.json");
    auto settings = BuildSettings::FromJson(shipped, "assets/settings.json");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->storeHost.empty() && settings->publisherSite.empty()) << "a placeholder ships";
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "legal");
    WriteFile(dir.path() / "legal/privacy.html", "<html>privacy</html>");
    // The same text under another path: the legal pages are looked up beside the settings file,
    // and only the privacy page exists there.
    BuildSettings::SetCurrent(BuildSettings::FromJson(shipped, (dir.path() / "settings.json").string()));
    std::vector<std::string> opened;
    // Stands in for the real browser; returning true reports the address as opened.
    platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    GunGlobalFunc::RateUs();
    GunGlobalFunc::Privacy();
    GunGlobalFunc::TermOfService();
    // The opener is global and its lambda refers to a local vector, so it has to be removed before
    // the test returns.
    platform::SetUrlOpener(nullptr);
    EXPECT_EQ(GunGlobalFunc::GetAppUrl(), "");
    ASSERT_EQ(opened.size(), 1u) << "only the privacy page is there to open";
    EXPECT_EQ(opened[0], "file://" + std::filesystem::absolute(dir.path() / "legal/privacy.html").string());
    EXPECT_TRUE(log_.Contains("no terms page"));
}

// The store address is built from storeHost and packageId, and the legal pages from publisherSite.
// makerSite is set to a different host so that a mix-up would show.
TEST_F(CoreServicesTest, StoreAndLegalLinksComeFromTheBuildSettings) {
    BuildSettings::SetCurrent(BuildSettings::FromJson(
        R"({"appVersion":"1.0.0","packageId":"com.example.game","storeHost":"http://play.example.com",
            "publisherSite":"https://pub.example.com","makerSite":"https://maker.example.com"})",
        "test"));
    std::vector<std::string> opened;
    platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(GunGlobalFunc::GetAppUrl(), "http://play.example.com/store/apps/details?id=com.example.game");
    GunGlobalFunc::RateUs();
    GunGlobalFunc::Privacy();
    GunGlobalFunc::TermOfService();
    platform::SetUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], GunGlobalFunc::GetAppUrl());
    EXPECT_EQ(opened[1], "https://pub.example.com/privacy");
    EXPECT_EQ(opened[2], "https://pub.example.com/terms");
    EXPECT_FALSE(platform::OpenUrl("file:///etc/passwd")) << "only web addresses are opened";
}
