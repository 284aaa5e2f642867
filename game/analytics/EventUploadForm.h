// How a batch of outbox records travels to the receiver the build settings name, and what its
// answer means: the collector form (one JSON document per batch) or the events endpoint (one
// JSON row per event, gzip, POSTed to an address; the server behind it, not the game, decides
// where the rows go: no SQL and no credential leave the game). Made once by the pipeline that
// owns it; stateless, so any thread may call it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/HttpOutbox.h"
#include "game/analytics/IHttpPoster.h"

class EventUploadForm {
public:
    enum class Verdict {
        Accepted,  // the receiver has the batch: drop it from the queue
        Retry,     // nothing wrong with the batch itself (a dead port, 5xx, 408, 429): try later
        Rejected,  // the receiver refuses this batch for good: park it and go on
    };

    virtual ~EventUploadForm() = default;
    virtual HttpCallRequest Request(const std::string& deviceId,
                                    const std::vector<engine::platform::HttpOutbox::Record>& batch) const = 0;
    virtual Verdict Judge(const IHttpCall& answer) const = 0;
    // One line on a refused answer for the log and the parked records: status and the receiver's
    // own first line.
    static std::string Describe(const IHttpCall& answer);
};

// {"deviceId":"…","events":[{"seq":N,"event":{…}},…]} posted to `url`.
std::unique_ptr<EventUploadForm> MakeCollectorForm(std::string url);

// One row per record (JSON lines, gzip) posted to the events endpoint at `url`
// (deploy/nginx/events.conf forwards them into the event store's table).
std::unique_ptr<EventUploadForm> MakeEventsForm(std::string url);

// The row of one outbox record, as one line of JSON without the line break: the columns of the
// event store's table (tools/events/schema.sql). Records that are not JSON objects still make a
// row (their text becomes the parameters) so nothing is silently dropped; records queued by an
// older version, without app version, platform or session, leave those empty.
std::string EventRow(const std::string& deviceId, const engine::platform::HttpOutbox::Record& record);
