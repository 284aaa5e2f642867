// A real ClickHouse for the tests that need the event store: started on a free loopback port
// with its data in the test's directory, the schema applied, stopped with the fixture. `store_`
// speaks as the operator (schema, checks), `reader_` as the reports' read-only user, and
// Endpoint() is the events endpoint in front of it (nginx on the repo's configuration), which
// the game posts to. Where no server is installed the test is skipped with the reason. Header
// only: just the executables that link the events tool's library (shooter_events) include it.
// Main thread of the test.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Clock.h"
#include "tests/support/ContentServer.h"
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
        store_ = std::make_unique<events::ClickHouse>(server_->url(), "default", server_->passwords().admin);
        reader_ = std::make_unique<events::ClickHouse>(server_->url(), "reader", server_->passwords().reader);
        events::ApplySchema(*store_);
    }
    void TearDown() override {
        endpoint_.reset();
        store_.reset();
        reader_.reset();
        server_.reset();
        EngineTest::TearDown();
    }
    // One number from a SELECT that names it "n".
    int64_t Count(const std::string& select) const {
        auto rows = store_->Rows(select);
        return rows.empty() ? -1 : nlohmann::json::parse(rows[0])["n"].get<int64_t>();
    }
    // The events endpoint in front of the store under the ingest login, started on first use;
    // the test fails at once when it does not come up.
    EventsEndpoint& Endpoint() {
        if (!endpoint_) {
            endpoint_ = std::make_unique<EventsEndpoint>(server_->port(), server_->passwords().ingest);
            EXPECT_FALSE(endpoint_->url().empty()) << "the events endpoint did not come up:\n"
                                                   << endpoint_->Output();
        }
        return *endpoint_;
    }
    // The report tool's login as the reader.
    std::vector<std::string> ReaderLogin() const {
        const auto file = data_ / "reader.password";
        if (!std::filesystem::exists(file)) WriteFile(file, server_->passwords().reader + "\n");
        return {"--clickhouse", server_->url(), "--user", "reader", "--password-file", file.string()};
    }

    std::unique_ptr<events::LocalServer> server_;
    std::unique_ptr<events::ClickHouse> store_, reader_;
    std::unique_ptr<EventsEndpoint> endpoint_;
};

}  // namespace testing_support
