# nginx on the repo's configuration, through the launcher ./dev run uses.
add_dependencies(${name} shooter-serve)
