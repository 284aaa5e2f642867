-- Where the game's analytics events land: one row per event, as the game's events form makes it
-- (game/analytics/EventUploadForm.cpp) and the events endpoint forwards it
-- (deploy/nginx/events.conf). Applied by `shooter-events schema`; every statement may run again
-- on a server that already has it. schema-cluster.sql is the same table sharded over a cluster.
--
-- A kill between the endpoint's answer and the game's removal of the batch sends that batch
-- again on the next launch. ReplacingMergeTree keeps one row per sorting key (name, device_id,
-- seq) once parts merge; a copy has the same time, so it lands in the same day's partition and
-- the same granules. Reports fold copies on the date range they read (counting (device_id, seq)
-- once), never with FINAL over the table.
--
-- Partitions are UTC days: a report of some days reads those days' parts and nothing else; the
-- event name leads the sorting key, so a figure over a few events skips the others' granules.

CREATE DATABASE IF NOT EXISTS shooter;

CREATE TABLE IF NOT EXISTS shooter.events
(
    device_id   String,             -- the install, chosen at random on first launch
    seq         UInt64,             -- the event's place in that install's outbox, never reused (1: first launch)
    service     String,             -- product, event, attribution or social
    kind        String,             -- track, user_set, start, event, ad_revenue
    name        String,             -- the event, user property or token
    time        DateTime('UTC'),    -- when it was reported, to the second
    unix_millis UInt64,             -- the same, in milliseconds
    params      String,             -- JSON object: the event's properties or parameters
    super       String,             -- JSON object: the product service's super properties
    app_version String DEFAULT '',  -- the build that reported it ('' from builds before the column)
    platform    String DEFAULT '',  -- linux, windows, macos
    session     UInt32 DEFAULT 0    -- the install's launch it came from (1: first launch)
)
ENGINE = ReplacingMergeTree()
PARTITION BY toDate(time)
ORDER BY (name, device_id, seq);
