# The download figure runs the real content server (and Debian's nginx) beside curl.
add_dependencies(bench_download shooter-serve)
