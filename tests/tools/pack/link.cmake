add_dependencies(${name} shooter-pack shooter-content-server)
