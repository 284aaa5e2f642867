# Board tests hear the real effect sounds and draw from the generated atlases.
add_dependencies(${name} shooter_effect_sounds shooter_atlases)
