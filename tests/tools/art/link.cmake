# The art tests read the generated atlases, so the generator runs first.
target_link_libraries(${name} PRIVATE shooter_art nlohmann_json::nlohmann_json PkgConfig::SDL2)
add_dependencies(${name} shooter_atlases shooter-art)
