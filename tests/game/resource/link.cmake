target_link_libraries(${name} PRIVATE cpp-httplib)
# The facade tests pack real content with the pack tool.
add_dependencies(${name} shooter-pack)
