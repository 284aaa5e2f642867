target_link_libraries(${name} PRIVATE shooter_synth nlohmann_json::nlohmann_json)
add_dependencies(${name} shooter-synth shooter_effect_sounds)
