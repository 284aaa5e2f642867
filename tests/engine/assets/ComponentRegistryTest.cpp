// Component types by name: one name, one type, or templates would build whichever registered last.
#include "engine/assets/ComponentRegistry.h"

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "tests/support/Harness.h"

namespace {
struct Impostor : engine::Component {};
}  // namespace

TEST(ComponentRegistry, ASecondTypeUnderATakenNameStopsDebugBuilds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(engine::ComponentRegistry::Has("Image"));
    EXPECT_DEBUG_DEATH(engine::ComponentRegistry::Register(
                           "Image", [] { return std::unique_ptr<engine::Component>(new Impostor); }),
                       "contract broken: two component types registered under one name");
}
