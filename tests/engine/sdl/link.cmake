# The frontend's tests push real SDL events and read PNGs back, so they speak SDL themselves.
target_link_libraries(${name} PRIVATE shooter_engine_sdl PkgConfig::SDL2)
