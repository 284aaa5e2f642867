# Songs are rendered by our synthesiser and packed by the pack tool; the content server is a real
# local HTTP server.
target_link_libraries(${name} PRIVATE shooter_synth nlohmann_json::nlohmann_json cpp-httplib)
target_compile_options(${name} PRIVATE -fPIC)
add_dependencies(${name} shooter-synth shooter_effect_sounds shooter-pack)
add_dependencies(${name} shooter_atlases)
