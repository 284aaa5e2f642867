// A small blocking client for ClickHouse's HTTP interface, for the events tool and its tests:
// one statement per call, the statement in the request body, the server's own message in the
// exception when it refuses. Owned by its caller; one thread at a time.
#pragma once
#include <string>
#include <vector>

namespace events {

class ClickHouse {
public:
    // `url` is the server's HTTP address, e.g. http://127.0.0.1:8123/.
    explicit ClickHouse(std::string url, double timeoutSeconds = 30);

    // Runs one statement and returns the answer's body. Throws std::runtime_error naming the
    // address and the server's first line when the server is unreachable or refuses.
    std::string Run(const std::string& sql) const;
    // Each row of a SELECT as one JSON object text (FORMAT JSONEachRow; 64-bit numbers unquoted).
    std::vector<std::string> Rows(const std::string& select) const;
    // Answers "Ok." on its root when it is up.
    bool Alive() const;

    const std::string& url() const { return url_; }

private:
    std::string Post(const std::string& url, const std::string& sql) const;
    std::string url_;
    double timeout_;
};

// The statements of tools/events/schema.sql, comments removed, in order.
std::vector<std::string> SchemaStatements();
// Applies them all; throws on the first refused one.
void ApplySchema(const ClickHouse& server);

}  // namespace events
