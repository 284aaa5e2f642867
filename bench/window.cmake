# The whole game in a real window: the app's own run, its song downloaded from this build's
# content server; the seed run is the shooter itself.
target_link_libraries(bench_window PRIVATE shooter_app shooter_engine_sdl PkgConfig::SDL2)
add_dependencies(bench_window shooter shooter-serve shooter-pack shooter_atlases)
