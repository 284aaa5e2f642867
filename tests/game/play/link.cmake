# Plays run over songs rendered by our synthesiser and beat maps packed by the pack tool.
target_link_libraries(${name} PRIVATE shooter_synth nlohmann_json::nlohmann_json cpp-httplib)
target_compile_options(${name} PRIVATE -fPIC)
add_dependencies(${name} shooter-synth shooter-pack shooter_effect_sounds shooter_atlases)
