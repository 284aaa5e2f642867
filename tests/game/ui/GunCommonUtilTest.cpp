/*
 * Checks number shortening and rounding, the conversion of interface and screen points, the
 * Bluetooth query and the loading of atlases. The position test needs the main scene, because its
 * expected values are measured from the canvas origin. The Bluetooth and atlas tests replace
 * global state instead, a Java host that throws and an empty resource root, to reach the failure
 * paths.
 */
#include "game/ui/GunCommonUtil.h"

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/platform/JavaBridge.h"
#include "engine/ui/RectTransform.h"
#include "game/base/GunAtlasUtil.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"

using namespace testing_support;

class GunCommonUtilTest : public EngineTest {};

TEST_F(GunCommonUtilTest, NumberFormatShortensWithUnits) {
    struct Case {
        double number;
        int digits;
        std::string text;
    };
    // The number is divided by 1000 until it is below 1000, and the count of divisions picks the
    // unit: 12345 becomes 12.345 after one, giving "12.3k". 999.96 needs none, so it gets no unit
    // even though it rounds to 1000. 1e48 takes 16 and still has a unit.
    std::vector<Case> cases = {
        {950, 1, "950"},      {12345, 1, "12.3k"}, {1500000, 1, "1.5m"},
        {999.96, 1, "1000"},  // the unit is chosen before rounding
        {999999, 2, "1000k"}, {0, 1, "0"},         {1234, 0, "1k"},
        {2.5e9, 1, "2.5b"},   {1e48, 1, "1ll"},    {1e51, 1, "1E+51"},  // 17 divisions: the plain number
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GunCommonUtil::NumberFormat(c.number, c.digits), c.text);
    }
    EXPECT_DOUBLE_EQ(GunCommonUtil::Round(1.25, 1), 1.3);
    // Halves go up, towards positive infinity, not away from zero: 1.25 gives 1.3 but -1.25 gives
    // -1.2.
    EXPECT_DOUBLE_EQ(GunCommonUtil::Round(-1.25, 1), -1.2);
}

TEST_F(GunCommonUtilTest, CentresAndScreenPointsOnTheInterface) {
    ASSERT_TRUE(LoadMainScene());
    auto* go = engine::GameObject::Create("panel", engine::GameObject::Find("Canvas/SafeArea")->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({200, 100});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({50, 0});
    // The pivot is the top left corner, so the centre lies half the width right and half the
    // height down: 100 and -50. The position below adds the anchored offset of 50 to x.
    EXPECT_EQ(GunCommonUtil::GetCenterLocalPosition(rt), (engine::Vec3{100, -50, 0}));
    EXPECT_EQ(GunCommonUtil::GetCenterPosition(rt), (engine::Vec3{150, -50, 0}));
    // The screen's centre is the canvas origin; its corner is half the design size away.
    EXPECT_EQ(GunCommonUtil::ScreenPointToUIPoint(rt, {540, 960}), (engine::Vec3{0, 0, 0}));
    engine::Vec3 corner = GunCommonUtil::ScreenPointToUIPoint(rt, {1080, 1920});
    EXPECT_NEAR(corner.x, 540, 1e-2);
    EXPECT_NEAR(corner.y, 960, 1e-2);
}

TEST_F(GunCommonUtilTest, BluetoothIsFalseOnTheDesktopAndOnHostErrors) {
    EXPECT_FALSE(GunCommonUtil::GetBluetoothState());

    class Failing : public engine::platform::DesktopJavaHost {
    public:
        engine::platform::JavaHandle New(const std::string&,
                                         const std::vector<engine::platform::JavaValue>&) override {
            throw std::runtime_error("no activity");
        }
    };
    engine::platform::JavaHost::Set(std::make_unique<Failing>());
    EXPECT_FALSE(GunCommonUtil::GetBluetoothState());
    EXPECT_TRUE(log_.Contains("蓝牙no activity"));
    // Removes the failing host, which is global and would otherwise stay set after this test.
    engine::platform::JavaHost::Set(nullptr);
}

TEST_F(GunCommonUtilTest, MissingAtlasStaysEmptyAndIsTriedAgain) {
    TempDir dir;
    engine::Resources::SetRoots({dir.path()});
    EXPECT_EQ(GunAtlasUtil::getAtlas_common(), nullptr);
    // Written after the first lookup failed. The next call finds it, which shows that a null
    // result is not cached while a loaded atlas is.
    WriteFile(dir / "Atlas/common.json", R"({ "sprites": { "btn_close": [0, 0, 10, 10] } })");
    auto atlas = GunAtlasUtil::getAtlas_common();
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(atlas->GetSprite("btn_close"), nullptr);
    EXPECT_EQ(GunAtlasUtil::getAtlas_common(), atlas);  // kept
    WriteFile(dir / "Atlas/keyCollectLayer.json", R"({ "sprites": {} })");
    EXPECT_EQ(GunAtlasUtil::getAtlas_key()->path(), "Atlas/keyCollectLayer");
}
