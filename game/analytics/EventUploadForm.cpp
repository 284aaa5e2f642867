#include "game/analytics/EventUploadForm.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "game/analytics/StoreAnswer.h"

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

    // The status decides where it can: nginx's own refusals (403, 413, 415) and the store's 401
    // and 404. Debian's ClickHouse answers a row that does not fit the table with a 500, as it
    // does a store in trouble, so there the store's exception code tells the two apart.
    Verdict Judge(const IHttpCall& a) const override {
        if (a.Ok()) return Verdict::Accepted;
        if (!a.error().empty()) return Verdict::Retry;
        if (RefusedForGood(a.status())) return Verdict::Rejected;
        const auto code = StoreExceptionCode(a.header("X-ClickHouse-Exception-Code"), a.body());
        return code && RowsDoNotFit(*code) ? Verdict::Rejected : Verdict::Retry;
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
