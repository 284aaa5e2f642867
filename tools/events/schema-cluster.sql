-- The events table of schema.sql sharded over the cluster {cluster}: each shard keeps its rows in
-- shooter.events_local (ReplacingMergeTree, day partitions, as in schema.sql), and
-- shooter.events is a Distributed table over them that the events endpoint inserts into and
-- reports read from. Rows are sharded by device, so both copies of a resent row, and every row
-- of one install, live on one shard: folding copies and per-install figures stay on that shard.
-- Applied by `shooter-events schema --cluster NAME` on every server of the cluster (each one
-- answers inserts and reports); every statement may run again.

CREATE DATABASE IF NOT EXISTS shooter;

CREATE TABLE IF NOT EXISTS shooter.events_local
(
    device_id   String,
    seq         UInt64,
    service     String,
    kind        String,
    name        String,
    time        DateTime('UTC'),
    unix_millis UInt64,
    params      String,
    super       String,
    app_version String DEFAULT '',
    platform    String DEFAULT '',
    session     UInt32 DEFAULT 0
)
ENGINE = ReplacingMergeTree()
PARTITION BY toDate(time)
ORDER BY (name, device_id, seq);

CREATE TABLE IF NOT EXISTS shooter.events AS shooter.events_local
ENGINE = Distributed({cluster}, shooter, events_local, sipHash64(device_id));
