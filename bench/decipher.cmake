add_dependencies(bench_decipher shooter-bench-decipher)
