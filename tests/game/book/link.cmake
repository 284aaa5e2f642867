# The book draws its entries from the generated atlases.
add_dependencies(${name} shooter_atlases)
