// Tells the player what became of their saved progress, as tips: a damaged profile restored from
// its good copy or started anew at start-up, writes the disk refused (and their being saved after
// all), a profile found damaged while in use. The store reports these; a tip waits until the
// language table and the tip canvas are up, so nothing said during start-up is lost.
// Installed once by the app over the current store; static; main thread only.
#pragma once

class ProfileNotices {
public:
    // Listens to the store and queues what opening it found.
    static void Install();
    // Stops listening and drops tips not shown yet (the store is about to go).
    static void Uninstall();
};
