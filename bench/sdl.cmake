# The renderer figure draws the app's own run of a play, downloading its song from the content
# server of this build; the seed run is the shooter itself.
target_link_libraries(bench_sdl PRIVATE shooter_app shooter_engine_sdl PkgConfig::SDL2)
add_dependencies(bench_sdl shooter shooter-serve shooter-pack shooter_atlases)
