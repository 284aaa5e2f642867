#include "game/analytics/EventUploadForm.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

using json = nlohmann::json;
using Record = engine::platform::HttpOutbox::Record;

namespace {

// What every record carries besides the event's own values (AnalyticsServices writes it).
bool IsEnvelope(const std::string& key) {
    for (const char* k : {"service", "kind", "name", "time", "unixMillis", "deviceId", "super", "appVersion",
                          "platform", "session"})
        if (key == k) return true;
    return false;
}

std::string Dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A 4xx says this request will never be taken as it stands; 408 and 429 only say "not now".
bool RefusedForGood(long status) {
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

class CollectorForm final : public EventUploadForm {
public:
    explicit CollectorForm(std::string url) : url_(std::move(url)) {}

    HttpCallRequest Request(const std::string& deviceId, const std::vector<Record>& batch) const override {
        std::string body = "{\"deviceId\":" + Dump(deviceId) + ",\"events\":[";
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i) body += ',';
            body += "{\"seq\":" + std::to_string(batch[i].id) + ",\"event\":" + batch[i].body + "}";
        }
        body += "]}";
        HttpCallRequest req;
        req.method = "POST";
        req.url = url_;
        req.body = std::move(body);
        req.headers = {"Content-Type: application/json"};
        return req;
    }

    Verdict Judge(const IHttpCall& a) const override {
        if (a.Ok()) return Verdict::Accepted;
        return a.error().empty() && RefusedForGood(a.status()) ? Verdict::Rejected : Verdict::Retry;
    }

private:
    std::string url_;
};

// The event store behind the endpoint answers a row that does not fit the table with a 500 (older
// ClickHouse servers do), passed on as it is, so the exception code in the body decides: these codes mean the
// rows or the table are wrong, and sending the same rows again can only fail again.
bool SchemaMismatch(const std::string& body) {
    static const int kCodes[] = {
        6,    // CANNOT_PARSE_TEXT
        16,   // NO_SUCH_COLUMN_IN_TABLE
        25,   // CANNOT_PARSE_ESCAPE_SEQUENCE
        26,   // CANNOT_PARSE_QUOTED_STRING
        27,   // CANNOT_PARSE_INPUT_ASSERTION_FAILED
        38,   // CANNOT_PARSE_DATE
        41,   // CANNOT_PARSE_DATETIME
        53,   // TYPE_MISMATCH
        60,   // UNKNOWN_TABLE
        62,   // SYNTAX_ERROR
        70,   // CANNOT_CONVERT_TYPE
        72,   // CANNOT_PARSE_NUMBER
        73,   // UNKNOWN_FORMAT
        81,   // UNKNOWN_DATABASE
        117,  // INCORRECT_DATA
        130,  // CANNOT_READ_ARRAY_FROM_TEXT
    };
    const size_t at = body.find("Code: ");
    if (at == std::string::npos || at > 16) return false;
    const int code = std::atoi(body.c_str() + at + 6);
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

class EventsForm final : public EventUploadForm {
public:
    explicit EventsForm(std::string url) : url_(std::move(url)) {}

    HttpCallRequest Request(const std::string& deviceId, const std::vector<Record>& batch) const override {
        HttpCallRequest req;
        req.method = "POST";
        req.url = url_;
        for (const auto& r : batch) {
            req.body += EventRow(deviceId, r);
            req.body += '\n';
        }
        req.headers = {"Content-Type: application/x-ndjson"};
        req.gzip = true;
        return req;
    }

    Verdict Judge(const IHttpCall& a) const override {
        if (a.Ok()) return Verdict::Accepted;
        if (!a.error().empty()) return Verdict::Retry;
        return RefusedForGood(a.status()) || SchemaMismatch(a.body()) ? Verdict::Rejected : Verdict::Retry;
    }

private:
    std::string url_;
};

}  // namespace

std::string EventUploadForm::Describe(const IHttpCall& a) {
    if (!a.error().empty()) return a.error();
    std::string text = "HTTP " + std::to_string(a.status());
    std::string first = a.body().substr(0, a.body().find('\n'));
    if (first.size() > 300) first = first.substr(0, 300) + "...";
    if (!first.empty()) text += ": " + first;
    return text;
}

std::unique_ptr<EventUploadForm> MakeCollectorForm(std::string url) {
    return std::make_unique<CollectorForm>(std::move(url));
}

std::unique_ptr<EventUploadForm> MakeEventsForm(std::string url) {
    return std::make_unique<EventsForm>(std::move(url));
}

// The key is the outbox's own device id with the record's queue id: the pair a resent copy
// repeats exactly, whatever the record's text says.
std::string EventRow(const std::string& deviceId, const Record& record) {
    json row = {{"device_id", deviceId}, {"seq", record.id}};
    json r = json::parse(record.body, nullptr, false);
    if (!r.is_object()) {
        row.update({{"service", ""},
                    {"kind", ""},
                    {"name", ""},
                    {"time", 0},
                    {"unix_millis", 0},
                    {"params", record.body},
                    {"super", "{}"},
                    {"app_version", ""},
                    {"platform", ""},
                    {"session", 0}});
        return Dump(row);
    }
    auto text = [&r](const char* key) { return r.contains(key) && r[key].is_string() ? r[key] : json(""); };
    const int64_t millis = r.value("unixMillis", int64_t{0});
    // The event's own values: a track's properties, an event's parameters, a user property's
    // value; for the other calls, whatever the record carries besides its envelope.
    json params = json::object();
    if (r.contains("properties")) {
        params = r["properties"];
    } else if (r.contains("params")) {
        params = r["params"];
    } else {
        for (const auto& [key, value] : r.items())
            if (!IsEnvelope(key)) params[key] = value;
    }
    row.update(
        {{"service", text("service")},
         {"kind", text("kind")},
         {"name", text("name")},
         {"time", std::max<int64_t>(0, millis / 1000)},
         {"unix_millis", std::max<int64_t>(0, millis)},
         {"params", Dump(params)},
         {"super", Dump(r.contains("super") ? r["super"] : json::object())},
         {"app_version", text("appVersion")},
         {"platform", text("platform")},
         {"session", r.contains("session") && r["session"].is_number_unsigned() ? r["session"] : json(0)}});
    return Dump(row);
}
