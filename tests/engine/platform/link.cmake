# The shared precompiled header is built as position-independent library code; compile this
# executable the same way so the header is used instead of warned about.
target_compile_options(${name} PRIVATE -fPIC)
