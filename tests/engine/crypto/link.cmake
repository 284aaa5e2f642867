# The shared precompiled header is built as position-independent code (static support library);
# compile the same way so it is used instead of warned about.
target_compile_options(${name} PRIVATE -fPIC)
