# The uploader bench drives a local ClickHouse through the events tool's library and plays the
# shipped game.
target_link_libraries(bench_events PRIVATE shooter_events)
add_dependencies(bench_events shooter)
