# The songs are rendered by the synthesiser, as the audio fixtures of the tests are.
target_link_libraries(bench_song_memory PRIVATE shooter_synth)
