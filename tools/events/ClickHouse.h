// A small blocking client for ClickHouse's HTTP interface, for the events tool and its tests:
// one statement per call, the statement in the request body, the user and password in headers
// (never in the address, which servers log), the server's own message in the exception when it
// refuses. Owned by its caller; its calls may run on several threads at once (each is a request
// of its own).
#pragma once
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace events {

// A statement the store refused: its HTTP status and the store's exception code (none when the
// answer was not the store's own), the address and the server's first line as the message.
class StoreRefused : public std::runtime_error {
public:
    StoreRefused(const std::string& what, long status, std::optional<int> code)
        : std::runtime_error(what), status_(status), code_(code) {}
    long status() const { return status_; }
    std::optional<int> code() const { return code_; }

private:
    long status_;
    std::optional<int> code_;
};

class ClickHouse {
public:
    // `url` is the server's HTTP address, e.g. http://127.0.0.1:8123/; an empty `user` is
    // ClickHouse's own default user without a password.
    explicit ClickHouse(std::string url, double timeoutSeconds = 30, std::string user = "",
                        std::string password = "");
    ClickHouse(std::string url, std::string user, std::string password, double timeoutSeconds = 30)
        : ClickHouse(std::move(url), timeoutSeconds, std::move(user), std::move(password)) {}

    // Runs one statement and returns the answer's body. Throws std::runtime_error naming the
    // address when the server is unreachable, StoreRefused when it refuses.
    std::string Run(const std::string& sql) const;
    // Each row of a SELECT as one JSON object text (FORMAT JSONEachRow; 64-bit numbers unquoted).
    std::vector<std::string> Rows(const std::string& select) const;
    // Answers "Ok." on its root when it is up.
    bool Alive() const;

    const std::string& url() const { return url_; }
    const std::string& user() const { return user_; }

private:
    std::string Post(const std::string& url, const std::string& sql) const;
    std::string url_;
    double timeout_;
    std::string user_, password_;
    mutable std::atomic<bool> readOnly_{false};  // the server refused a per-query setting: a read-only user
};

// The statements of tools/events/schema.sql (or, for a cluster, schema-cluster.sql with the
// cluster's name in place of {cluster}), comments removed, in order.
std::vector<std::string> SchemaStatements(const std::string& cluster = "");
// Applies them all; throws on the first refused one. A table of the layout before day
// partitions is moved aside (kept as shooter.events_monthly) and its rows copied into the new
// one; `said` receives what was done, for the operator.
void ApplySchema(const ClickHouse& server, const std::string& cluster = "", std::string* said = nullptr);
// A cluster name as ClickHouse's configuration names it: letters, digits and underscores.
bool ValidClusterName(const std::string& name);

}  // namespace events
