target_link_libraries(${name} PRIVATE shooter_synth nlohmann_json::nlohmann_json)
add_dependencies(${name} shooter-synth shooter_effect_sounds)
# The time-stretcher is a module of its own, outside the engine umbrella.
target_link_libraries(${name} PRIVATE shooter_engine_stretch)
