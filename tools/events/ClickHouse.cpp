/*
 * Sends SQL to the server as blocking HTTP requests and turns transport failures and refusals into
 * exceptions. Statements and selects share one posting path, while the liveness check bypasses it
 * so that a server that is down gives false. The embedded schema is split into single statements,
 * which are run in order.
 */
#include "tools/events/ClickHouse.h"

#include <sstream>
#include <stdexcept>

#include "engine/platform/HttpPost.h"

namespace events {

extern const char* const kSchemaSql;  // schema.sql, embedded at build time

namespace {

// Does not judge the outcome: a transport error or bad status stays in the response for the caller
// to check.
engine::platform::HttpResponse Send(const std::string& method, const std::string& url, const std::string& body,
                                    double timeout) {
    engine::platform::HttpRequest req;
    req.method = method;
    req.url = url;
    req.body = body;
    req.timeoutSeconds = timeout;
    auto t = engine::platform::HttpTransfer::Start(std::move(req));
    t->Wait();
    return t->response();
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

ClickHouse::ClickHouse(std::string url, double timeoutSeconds) : url_(std::move(url)), timeout_(timeoutSeconds) {
    // An address with a query string is left alone, since a slash at its end would become part of
    // the last parameter.
    if (!url_.empty() && url_.back() != '/' && url_.find('?') == std::string::npos) url_ += '/';
}

std::string ClickHouse::Run(const std::string& sql) const {
    return Post(url_, sql);
}

std::string ClickHouse::Post(const std::string& url, const std::string& sql) const {
    auto res = Send("POST", url, sql, timeout_);
    // The transport error is tested first, as there is no useful status without an answer.
    // Messages show url_, without the settings Rows adds.
    if (!res.error.empty()) throw std::runtime_error("ClickHouse at " + url_ + " unreachable: " + res.error);
    if (!res.Ok())
        throw std::runtime_error("ClickHouse at " + url_ + " refused (HTTP " + std::to_string(res.status) +
                                 "): " + FirstLine(res.body));
    return res.body;
}

// The format clause is appended to the text, so the select must not carry its own or end in a
// semicolon.
std::vector<std::string> ClickHouse::Rows(const std::string& select) const {
    // Without this setting 64-bit counts come back as quoted text.
    const char* join = url_.find('?') == std::string::npos ? "?" : "&";
    std::string body = Post(url_ + join + "output_format_json_quote_64bit_integers=0", select + " FORMAT JSONEachRow");
    std::vector<std::string> rows;
    std::istringstream in(body);
    // JSONEachRow escapes newlines inside values, so one line is one row. An empty result gives an
    // empty vector.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(line);
    return rows;
}

bool ClickHouse::Alive() const {
    // Uses a fixed two-second limit instead of timeout_, which keeps polling during startup
    // responsive.
    auto res = Send("GET", url_, "", 2);
    return res.Ok() && res.body.rfind("Ok.", 0) == 0;
}

std::vector<std::string> SchemaStatements() {
    std::istringstream in(kSchemaSql);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // Comments run from "--" to the end of the line; the schema has no "--" inside strings.
        if (size_t dash = line.find("--"); dash != std::string::npos) line.erase(dash);
        // Comments go before the split below, so a semicolon inside one cannot cut a statement in
        // two.
        text += line + "\n";
    }
    std::vector<std::string> out;
    std::istringstream statements(text);
    for (std::string s; std::getline(statements, s, ';');)
        if (s.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(s);
    return out;
}

// Nothing is rolled back: statements before a refused one stay applied.
void ApplySchema(const ClickHouse& server) {
    for (const auto& statement : SchemaStatements()) server.Run(statement);
}

}  // namespace events
