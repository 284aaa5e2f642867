# The panel's cells draw from the generated atlases; the ad unlock plays a real draw sound.
add_dependencies(${name} shooter_atlases shooter_effect_sounds)
