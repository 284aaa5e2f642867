target_link_libraries(${name} PRIVATE shooter_synth nlohmann_json::nlohmann_json)
add_dependencies(${name} shooter-synth shooter_effect_sounds)
# The shared precompiled header is built position-independent for the support library and
# mismatches this executable's -fpie, which gcc warns about on every file.
set_target_properties(${name} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
