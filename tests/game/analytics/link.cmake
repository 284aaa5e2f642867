# The local collector and configuration server of these tests are cpp-httplib servers.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(${name} PRIVATE PkgConfig::CPP_HTTPLIB)
# The HTTPS tests make their own certificate.
target_link_libraries(${name} PRIVATE OpenSSL::SSL OpenSSL::Crypto)
