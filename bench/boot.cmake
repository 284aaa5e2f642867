add_dependencies(bench_boot shooter shooter-pack)
