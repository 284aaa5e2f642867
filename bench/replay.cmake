# Plays run in the shipped binary; the kept files are read with the game's own reader.
target_link_libraries(bench_replay PRIVATE shooter_game)
add_dependencies(bench_replay shooter shooter-pack)
