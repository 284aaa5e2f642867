# Whole runs play the real packed content of this build tree.
add_dependencies(${name} shooter_packed_content shooter shooter-serve shooter-events shooter-import)
# Songs of the player's own are rendered by the synthesiser and imported.
target_link_libraries(${name} PRIVATE shooter_synth)
target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
# The local content server of the tests.
target_link_libraries(${name} PRIVATE cpp-httplib)
# The screenshot tests draw through the off-screen software frontend, with the atlases drawn.
target_link_libraries(${name} PRIVATE shooter_engine_sdl PkgConfig::SDL2)
add_dependencies(${name} shooter_atlases)
# The event-store run drives a local ClickHouse through the events tool's library.
target_link_libraries(${name} PRIVATE shooter_events)
# The windowed whole runs play on a real X display (Xvfb) and press keys through XTest.
find_package(X11 REQUIRED)
if(NOT X11_Xtst_FOUND)
  message(FATAL_ERROR "the windowed whole runs need XTest: ./dev installs libxtst-dev")
endif()
target_link_libraries(${name} PRIVATE X11::X11 X11::Xtst)
