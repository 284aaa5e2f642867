# Shipped templates name sprites of the generated atlases.
add_dependencies(${name} shooter_atlases)
