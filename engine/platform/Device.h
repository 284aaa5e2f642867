// Facts about the machine the game runs on, as a phone would report them: system language,
// memory, a stable unique id and the device model. Read from the desktop's own sources (locale
// environment, /proc/meminfo, /etc/machine-id); tests may override any of them. Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace engine::platform {

struct DeviceFacts {
    std::string systemLanguage;  // "en", "zh", "ar": the language part of the locale
    std::string regionCode;      // "US": the region part of the locale, "US" when the locale has none
    int64_t systemMemoryBytes = 0;
    std::string uniqueIdentifier;
    std::string deviceModel;
};

class Device {
public:
    static const DeviceFacts& Facts();
    // Replaces the facts (tests); nullopt goes back to reading the machine.
    static void Override(std::optional<DeviceFacts> facts);
};

}  // namespace engine::platform
