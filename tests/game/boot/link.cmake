# The start-up screen boots from the real packed content of this build tree.
add_dependencies(${name} shooter_packed_content)
target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
# The local content server of the tests.
target_link_libraries(${name} PRIVATE cpp-httplib)
