-- Where the game's analytics events land: one row per event, as the uploader's ClickHouse form
-- sends it (game/analytics/EventUploadForm.cpp). Applied by `shooter-events schema`; every
-- statement may run again on a server that already has it.
--
-- A kill between the server's answer and the game's removal of the batch sends that batch again
-- on the next launch. ReplacingMergeTree keeps one row per (device_id, seq) once parts merge;
-- until then a query sees both copies, so reports read the table with FINAL.

CREATE DATABASE IF NOT EXISTS shooter;

CREATE TABLE IF NOT EXISTS shooter.events
(
    device_id   String,             -- the install, chosen at random on first launch
    seq         UInt64,             -- the event's place in that install's outbox, never reused
    service     String,             -- product, event, attribution or social
    kind        String,             -- track, user_set, start, event, ad_revenue
    name        String,             -- the event, user property or token
    time        DateTime('UTC'),    -- when it was reported, to the second
    unix_millis UInt64,             -- the same, in milliseconds
    params      String,             -- JSON object: the event's properties or parameters
    super       String              -- JSON object: the product service's super properties
)
ENGINE = ReplacingMergeTree()
PARTITION BY toYYYYMM(time)
ORDER BY (device_id, seq);
