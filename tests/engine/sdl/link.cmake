target_link_libraries(${name} PRIVATE shooter_engine_sdl)
set_target_properties(${name} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
