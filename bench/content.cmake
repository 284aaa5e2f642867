# The configuration figure packs the shipped tables with the real pack tool.
add_dependencies(bench_content shooter-pack)
