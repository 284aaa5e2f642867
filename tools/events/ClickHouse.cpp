/*
 * Talks to ClickHouse over its HTTP interface and brings the events schema up to date on a server.
 * Run and Rows both go through Post, which turns a failed transfer or a refusal into an exception,
 * so their callers see only accepted answers. Rows remembers in readOnly_ that the server refused
 * its per-query setting and stops sending it. ApplySchema cuts the embedded SQL into single
 * statements and runs them in order; without a cluster it first moves a month-partitioned table
 * out of the way.
 */
#include "tools/events/ClickHouse.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include "engine/platform/HttpPost.h"
#include "game/analytics/StoreAnswer.h"

namespace events {

extern const char* const kSchemaSql;         // schema.sql, embedded at build time
extern const char* const kClusterSchemaSql;  // schema-cluster.sql

namespace {

// Wait blocks until the transfer has ended, so the response is complete when it is read. The two
// credential headers go together: with an empty user neither is sent, even if a password was
// given.
engine::platform::HttpResponse Send(const std::string& method, const std::string& url,
                                    const std::string& body, double timeout, const std::string& user = "",
                                    const std::string& password = "") {
    engine::platform::HttpRequest req;
    req.method = method;
    req.url = url;
    req.body = body;
    req.timeoutSeconds = timeout;
    if (!user.empty()) req.headers = {"X-ClickHouse-User: " + user, "X-ClickHouse-Key: " + password};
    auto t = engine::platform::HttpTransfer::Start(std::move(req));
    t->Wait();
    return t->response();
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

ClickHouse::ClickHouse(std::string url, double timeoutSeconds, std::string user, std::string password)
    : url_(std::move(url)), timeout_(timeoutSeconds), user_(std::move(user)), password_(std::move(password)) {
    if (!url_.empty() && url_.back() != '/' && url_.find('?') == std::string::npos) url_ += '/';
}

std::string ClickHouse::Run(const std::string& sql) const {
    return Post(url_, sql);
}

std::string ClickHouse::Post(const std::string& url, const std::string& sql) const {
    auto res = Send("POST", url, sql, timeout_, user_, password_);
    // The transfer error is looked at before the HTTP status. The message names url_ rather than
    // url, so the setting Rows appends does not show up in it.
    if (!res.error.empty()) throw std::runtime_error("ClickHouse at " + url_ + " unreachable: " + res.error);
    if (!res.Ok())
        throw StoreRefused("ClickHouse at " + url_ + " refused (HTTP " + std::to_string(res.status) +
                               "): " + FirstLine(res.body),
                           res.status,
                           StoreExceptionCode(res.Header("X-ClickHouse-Exception-Code"), res.body));
    return res.body;
}

std::vector<std::string> ClickHouse::Rows(const std::string& select) const {
    // Without this setting 64-bit counts come back as quoted text. A read-only user may not set
    // it per query; its profile does (LocalServer's reader has it), so it is asked without.
    std::string body;
    // The format clause is glued to the end, so the SELECT must bring neither a FORMAT of its own
    // nor a closing semicolon.
    const std::string sql = select + " FORMAT JSONEachRow";
    if (!readOnly_) {
        const char* join = url_.find('?') == std::string::npos ? "?" : "&";
        try {
            body = Post(url_ + join + "output_format_json_quote_64bit_integers=0", sql);
        } catch (const StoreRefused& e) {
            // Only the read-only refusal leads to a second try; any other goes to the caller. The
            // flag never returns to false, so later calls skip the attempt that would be refused.
            if (e.code() != kStoreReadonly) throw;
            readOnly_ = true;
        }
    }
    // A second if rather than an else: after the refusal above, the same call falls through to
    // here and still gets its rows.
    if (readOnly_) body = Post(url_, sql);
    std::vector<std::string> rows;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(line);
    return rows;
}

// Sends no user and waits at most 2 seconds whatever timeout_ is, so it tells whether the server
// answers, not whether this client's user is accepted.
bool ClickHouse::Alive() const {
    auto res = Send("GET", url_, "", 2);
    return res.Ok() && res.body.rfind("Ok.", 0) == 0;
}

// SchemaStatements pastes the name into SQL text, so nothing but these characters may pass. The
// cast is needed because isalnum is undefined for negative char values.
bool ValidClusterName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

std::vector<std::string> SchemaStatements(const std::string& cluster) {
    if (!cluster.empty() && !ValidClusterName(cluster))
        throw std::runtime_error("cluster name \"" + cluster +
                                 "\" is not a ClickHouse name (letters, digits, _)");
    std::string sql = cluster.empty() ? kSchemaSql : kClusterSchemaSql;
    // Each search restarts at the beginning; it ends because a checked name has no braces and
    // cannot form a new placeholder.
    for (size_t at; (at = sql.find("{cluster}")) != std::string::npos;) sql.replace(at, 9, cluster);
    // Comments go before the split, otherwise a semicolon inside one would cut a statement in two.
    std::istringstream in(sql);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // Comments run from "--" to the end of the line; the schema has no "--" inside strings.
        if (size_t dash = line.find("--"); dash != std::string::npos) line.erase(dash);
        text += line + "\n";
    }
    std::vector<std::string> out;
    std::istringstream statements(text);
    // Every semicolon ends a statement, so the schema may hold none inside a string. The blank
    // piece after the last one is dropped.
    for (std::string s; std::getline(statements, s, ';');)
        if (s.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(s);
    return out;
}

namespace {

// Strips the line end after a single value, so that callers can compare it with plain text such as
// "0". No row gives an empty string.
std::string One(const ClickHouse& server, const std::string& select) {
    std::string v = server.Run(select);
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

// The first layout partitioned by month and sorted by device: its rows move into the new table
// (the old one stays, renamed, until the operator drops it). The rename goes first, so an insert
// arriving meanwhile meets either table and is never written where nobody reads.
void MoveMonthlyTableAside(const ClickHouse& server, const std::vector<std::string>& statements,
                           std::string* said) {
    // An absent table gives an empty key and a table already moved gives another one, so both
    // return here and a repeated call moves nothing.
    const std::string key =
        One(server, "SELECT partition_key FROM system.tables WHERE database = 'shooter' AND name = 'events'");
    if (key != "toYYYYMM(time)") return;
    // Checked before the rename, so that when this throws nothing has been changed yet.
    if (One(server,
            "SELECT count() FROM system.tables WHERE database = 'shooter' AND name = 'events_monthly'") !=
        "0")
        throw std::runtime_error(
            "shooter.events has the monthly layout and shooter.events_monthly exists already: "
            "move one of them away first");
    server.Run("RENAME TABLE shooter.events TO shooter.events_monthly");
    // The new table must exist before the copy below. ApplySchema runs the same statements again
    // afterwards, so they have to tolerate being repeated.
    for (const auto& s : statements)
        if (s.find("CREATE TABLE") != std::string::npos) server.Run(s);
    // Naming the columns on both sides makes the copy independent of their order in the two
    // layouts.
    server.Run(
        "INSERT INTO shooter.events (device_id, seq, service, kind, name, time, unix_millis, params, super) "
        "SELECT device_id, seq, service, kind, name, time, unix_millis, params, super FROM "
        "shooter.events_monthly");
    const std::string rows = One(server, "SELECT count() FROM shooter.events_monthly");
    if (said)
        *said +=
            "moved " + rows +
            " rows of the monthly table into the day-partitioned shooter.events; the old table is kept as "
            "shooter.events_monthly (DROP TABLE shooter.events_monthly once satisfied)\n";
}

}  // namespace

void ApplySchema(const ClickHouse& server, const std::string& cluster, std::string* said) {
    const auto statements = SchemaStatements(cluster);
    if (!statements.empty()) server.Run(statements.front());  // the database
    if (cluster.empty()) MoveMonthlyTableAside(server, statements, said);
    for (const auto& statement : statements) server.Run(statement);
}

}  // namespace events
