add_dependencies(${name} shooter-pack shooter-content-server shooter-import shooter-synth)
target_link_libraries(${name} PRIVATE shooter_synth)
