// Boots the game: build settings, data directory, settings store, resource roots, the first
// scene; then runs the frame loop until the requested frames or seconds have passed.
#pragma once
#include "app/Options.h"

// Returns the process exit code.
int RunApp(const AppOptions& options, const char* argv0);
