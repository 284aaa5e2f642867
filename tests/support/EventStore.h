// A real ClickHouse for the tests that need the event store: started on a free loopback port
// with its data in the test's directory, the schema applied, stopped with the fixture. Where no
// server is installed the test is skipped with the reason. Header only: just the executables
// that link the events tool's library (shooter_events) include it. Main thread of the test.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Clock.h"
#include "tests/support/Harness.h"
#include "tools/events/ClickHouse.h"
#include "tools/events/LocalServer.h"

namespace testing_support {

class EventStoreTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The uploader's back-off and the server's answers run on real time here.
        engine::Clock::UseSystem();
        if (std::string why = events::LocalServer::Missing(); !why.empty())
            GTEST_SKIP() << "needs a local ClickHouse: " << why;
        server_ = events::LocalServer::Start(data_ / "clickhouse");
        store_ = std::make_unique<events::ClickHouse>(server_->url());
        events::ApplySchema(*store_);
    }
    void TearDown() override {
        store_.reset();
        server_.reset();
        EngineTest::TearDown();
    }
    // One number from a SELECT that names it "n".
    int64_t Count(const std::string& select) const {
        auto rows = store_->Rows(select);
        return rows.empty() ? -1 : nlohmann::json::parse(rows[0])["n"].get<int64_t>();
    }

    std::unique_ptr<events::LocalServer> server_;
    std::unique_ptr<events::ClickHouse> store_;
};

}  // namespace testing_support
