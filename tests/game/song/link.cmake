target_link_libraries(${name} PRIVATE shooter_synth)
