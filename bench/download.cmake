# The download figure runs nginx on the repo's configuration (through shooter-serve) beside curl.
add_dependencies(bench_download shooter-serve)
# The server that claims a 10 GB manifest is the tests' fault server.
target_link_libraries(bench_download PRIVATE cpp-httplib)
