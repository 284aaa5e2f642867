// Process-wide state of engine and game modules (singletons, caches, registries, flags of the
// current run) that a fresh start of the game must find as the process start left it. A module
// registers how to put its own back, beside where it keeps it; ResetStaticState() runs them all.
// The app starts the game once per process and never calls it; the test harness does between the
// cases it runs in one process, with no scene loaded. Main thread only.
#pragma once
#include <functional>

namespace engine {

// Registers `reset`. Returns true, so a module can register from a namespace-scope constant or a
// function-local static (once per process) rather than from code that runs again.
bool OnStaticReset(std::function<void()> reset);
// Runs every registered reset, the latest registered first.
void ResetStaticState();

}  // namespace engine
