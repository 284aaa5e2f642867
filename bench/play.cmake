# The bench replaces the global operator new/delete with counting ones over malloc/free; GCC then
# pairs the inlined library news with our free and warns of a mismatch that is not there.
target_compile_options(bench_play PRIVATE -Wno-mismatched-new-delete)
