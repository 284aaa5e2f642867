# The shared precompiled header is built as position-independent library code (-fPIC); compile
# this executable the same way so the header is used instead of warned about.
set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(${name} PRIVATE -fPIC)
