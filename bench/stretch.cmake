# The stretcher is its own engine module; the song comes from our synthesiser.
target_link_libraries(bench_stretch PRIVATE shooter_engine_stretch shooter_synth)
add_dependencies(bench_stretch shooter-synth)
