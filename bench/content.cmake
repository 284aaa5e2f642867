# The download figure runs the real content server; the configuration figure packs the shipped
# tables with the real pack tool.
add_dependencies(bench_content shooter-content-server shooter-pack)
