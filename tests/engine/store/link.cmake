# The tests look at the store's files with SQLite directly and hold its locks from outside.
target_link_libraries(${name} PRIVATE SQLite::SQLite3)
