target_link_libraries(${name} PRIVATE cpp-httplib)
# The shared precompiled header is built as position-independent code (static support library);
# compile the same way so it is used instead of warned about.
target_compile_options(${name} PRIVATE -fPIC)
# The facade tests pack real content with the pack tool.
add_dependencies(${name} shooter-pack)
# Songs are real MP3s rendered by the synthesiser (tests/support/AudioFixtures.h).
target_link_libraries(${name} PRIVATE shooter_synth)
add_dependencies(${name} shooter-synth)
