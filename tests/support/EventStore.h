// A real ClickHouse for the tests that need the event store: started on a free loopback port
// with its data in the test's directory, the schema applied, stopped with the fixture. `store_`
// speaks as the operator (schema, checks), `reader_` as the reports' read-only user. Where no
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
        store_ = std::make_unique<events::ClickHouse>(server_->url(), "default", server_->passwords().admin);
        reader_ = std::make_unique<events::ClickHouse>(server_->url(), "reader", server_->passwords().reader);
        events::ApplySchema(*store_);
    }
    void TearDown() override {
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
    // The store's own insert as the ingest user, the request the events endpoint forwards: what
    // the uploader's rows meet behind nginx, for the tests about the rows and the table.
    std::string DirectIngestUrl() const {
        return server_->url() +
               "?query=INSERT%20INTO%20shooter.events%20FORMAT%20JSONEachRow&user=ingest&password=" +
               server_->passwords().ingest;
    }
    // The report tool's login as the reader.
    std::vector<std::string> ReaderLogin() const {
        const auto file = data_ / "reader.password";
        if (!std::filesystem::exists(file)) WriteFile(file, server_->passwords().reader + "\n");
        return {"--clickhouse", server_->url(), "--user", "reader", "--password-file", file.string()};
    }

    std::unique_ptr<events::LocalServer> server_;
    std::unique_ptr<events::ClickHouse> store_, reader_;
};

}  // namespace testing_support
