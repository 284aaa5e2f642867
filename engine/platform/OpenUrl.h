// Opens a web address in the system browser. On the desktop this starts `xdg-open` with the
// address as its only argument (no shell in between); tests install a recorder instead.
// Main thread only.
#pragma once
#include <functional>
#include <string>

namespace engine::platform {

// False when the address is empty, is neither http(s) nor a file:// page (.html) that exists, or the
// opener could not be started.
bool OpenUrl(const std::string& url);
// Replaces the opener (null restores the system one).
void SetUrlOpener(std::function<bool(const std::string&)> opener);

}  // namespace engine::platform
