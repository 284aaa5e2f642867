# The play figure runs the app's own start-up and frame loop, downloading songs from the content
# server of this build.
target_link_libraries(bench_play PRIVATE shooter_app)
add_dependencies(bench_play shooter-serve shooter-pack)
