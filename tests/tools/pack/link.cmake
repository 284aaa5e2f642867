add_dependencies(${name} shooter-pack shooter-import shooter-synth)
target_link_libraries(${name} PRIVATE shooter_synth)
