# The event-store tests drive the tool's library against a real local ClickHouse, and run the
# tool itself.
target_link_libraries(${name} PRIVATE shooter_events nlohmann_json::nlohmann_json)
add_dependencies(${name} shooter-events)
# The game posts through the events endpoint, nginx started by the launcher.
add_dependencies(${name} shooter-serve)
