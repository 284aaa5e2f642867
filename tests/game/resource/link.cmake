target_link_libraries(${name} PRIVATE cpp-httplib)
# The facade tests pack real content with the pack tool.
add_dependencies(${name} shooter-pack)
# Songs are real MP3s rendered by the synthesiser (tests/support/AudioFixtures.h).
target_link_libraries(${name} PRIVATE shooter_synth)
add_dependencies(${name} shooter-synth)
