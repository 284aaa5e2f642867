target_link_libraries(${name} PRIVATE cpp-httplib)
# The facade tests pack real content with the pack tool.
add_dependencies(${name} shooter-pack)
# Songs are real MP3s rendered by the synthesiser (tests/support/AudioFixtures.h).
target_link_libraries(${name} PRIVATE shooter_synth)
add_dependencies(${name} shooter-synth)
# The https content server of the redirect case is a cpp-httplib TLS server with its own certificate.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(${name} PRIVATE PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
# The content server is nginx on the repo's configuration, through its launcher.
add_dependencies(${name} shooter-serve)
