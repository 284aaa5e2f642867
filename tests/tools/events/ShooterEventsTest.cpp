// shooter-events prints the queued events of a data directory as JSON lines, oldest first.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/HttpOutbox.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

// Runs the built shooter-events program on queues that the tests fill themselves, and checks its
// output and exit code. Each test writes through HttpOutbox, closes it, lets the tool open the
// same file and then parses the output line by line. RunTool folds stderr into the returned text,
// so a stray warning would break the JSON parsing and show up as a failure. It reads the pipe to
// its end before pclose collects the exit status.
std::string RunTool(const std::string& args, int& rc) {
    std::string cmd = (BuildDir() / "bin" / "shooter-events").string() + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    rc = WEXITSTATUS(pclose(p));
    return out;
}

TEST(ShooterEventsTest, PrintsQueuedEventsAsJsonLines) {
    TempDir dir;
    {
        // The block exists to close the outbox before the tool opens the same database.
        auto outbox = engine::platform::HttpOutbox::Open(dir / "analytics.sqlite", 100);
        outbox->Append(R"({"name":"enter_ingame","properties":{"songname":1008}})");
        outbox->Append(R"({"name":"click_revive"})");
    }
    int rc = 0;
    std::istringstream lines(RunTool("--data-dir " + dir.path().string(), rc));
    ASSERT_EQ(rc, 0);
    std::vector<nlohmann::json> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 2u);
    // Sequence numbers start at 1, and the stored body comes back nested under "event" next to its
    // number.
    EXPECT_EQ(rows[0]["seq"], 1);
    EXPECT_EQ(rows[0]["event"]["properties"]["songname"], 1008);
    EXPECT_EQ(rows[1]["event"]["name"], "click_revive");

    // A data directory that does not exist is an error with exit code 1, not an empty listing.
    RunTool("--data-dir " + (dir / "nothing-here").string(), rc);
    EXPECT_EQ(rc, 1);
}

// Parked events are listed with the reason the receiver gave, and `unpark` puts them back in
// the queue under their old sequence numbers.
TEST(ShooterEventsTest, ListsParkedEventsAndQueuesThemAgain) {
    TempDir dir;
    {
        auto outbox = engine::platform::HttpOutbox::Open(dir / "analytics.sqlite", 100);
        // The events get sequence numbers 1 to 3 while n runs from 0 to 2. Parking 1 and 2 leaves
        // the third in the queue, so the later listing must show two rows, the second with seq 2
        // and n 1.
        for (int i = 0; i < 3; ++i) outbox->Append("{\"n\":" + std::to_string(i) + "}");
        outbox->Park({1, 2}, "HTTP 400: no such column", 1700000000000);
    }
    int rc = 0;
    std::istringstream lines(RunTool("--parked --data-dir " + dir.path().string(), rc));
    ASSERT_EQ(rc, 0);
    std::vector<nlohmann::json> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["seq"], 2);
    EXPECT_EQ(rows[1]["reason"], "HTTP 400: no such column");
    EXPECT_EQ(rows[1]["event"]["n"], 1);

    RunTool("unpark --data-dir " + dir.path().string(), rc);
    ASSERT_EQ(rc, 0);
    auto outbox = engine::platform::HttpOutbox::Open(dir / "analytics.sqlite", 100);
    EXPECT_EQ(outbox->ParkedCount(), 0u);
    auto queued = outbox->Oldest(10);
    ASSERT_EQ(queued.size(), 3u);
    // The events that were put back come out ahead of number 3, which never left the queue,
    // because they kept their old numbers.
    EXPECT_EQ(queued[0].id, 1);
    EXPECT_EQ(queued[0].body, "{\"n\":0}");
}

}  // namespace
