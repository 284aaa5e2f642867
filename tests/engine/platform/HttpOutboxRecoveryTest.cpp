// The event outbox over a damaged file: the file is kept aside under a dated name and the queue
// starts empty and working, instead of failing every event from then on.
#include "engine/platform/HttpOutbox.h"

#include "tests/support/Harness.h"
#include "tests/support/StoreFiles.h"

using engine::platform::HttpOutbox;
using namespace testing_support;

class DamagedOutbox : public EngineTest {};

TEST_F(DamagedOutbox, IsKeptAsideAndTheQueueStartsEmpty) {
    const auto file = data_ / "analytics.sqlite";
    {
        auto outbox = HttpOutbox::Open(file, 1000);
        for (int i = 0; i < 400; ++i)
            outbox->Append(R"({"event":"enter_overpage","n":)" + std::to_string(i) + "}");
    }
    DamageHeader(file);
    auto outbox = HttpOutbox::Open(file, 1000);
    EXPECT_EQ(outbox->Count(), 0u);
    outbox->Append(R"({"event":"click_main_songstart"})");
    EXPECT_EQ(outbox->Count(), 1u);
    const auto kept = data_ / "analytics.sqlite.damaged-2026-03-15-100000";
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(log_.Contains("event outbox: " + file.string() + " was damaged"));
    EXPECT_TRUE(log_.Contains(kept.string()));
}

TEST_F(DamagedOutbox, ASoundOutboxKeepsItsEvents) {
    const auto file = data_ / "analytics.sqlite";
    HttpOutbox::Open(file, 1000)->Append(R"({"event":"a"})");
    EXPECT_EQ(HttpOutbox::Open(file, 1000)->Count(), 1u);
    EXPECT_FALSE(log_.Contains("was damaged"));
}
