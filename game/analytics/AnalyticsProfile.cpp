/*
 * Keeps two small profile values in the settings store, created or raised as they are read, and
 * asks the system for its memory size. The functions share no state of their own; what they
 * remember goes through the settings store.
 */
#include "game/analytics/AnalyticsProfile.h"

#include <unistd.h>

#include <random>

#include "engine/core/Clock.h"
#include "engine/platform/BuildSettings.h"
#include "engine/store/SettingsStore.h"
#include "engine/text/Culture.h"

namespace AnalyticsProfile {

std::string ABTestName() {
    auto& store = engine::SettingsStore::Current();
    std::string tag = store.GetString("ab_test_name", "");
    if (tag.empty()) {
        std::random_device rd;
        int r = static_cast<int>(rd() % 100);
        std::string version =
            engine::BuildSettings::HasCurrent() ? engine::BuildSettings::Current().appVersion : "";
        // The draw is 0 to 99, so 51 to 99 gives B (49 values) and 0 to 50 gives A (51 values).
        tag = version + (r > 50 ? "_B" : "_A");
        store.SetString("ab_test_name", tag);
    }
    return tag;
}

int UpdateRetentionDay() {
    auto& store = engine::SettingsStore::Current();
    engine::DateTime today = engine::Clock::Now();
    std::string text = store.GetString("UserFirstGamePlayedDate", "");
    engine::DateTime first = today.Date();
    if (text.empty()) {
        store.SetString("UserFirstGamePlayedDate", engine::text::ToShortDateString(today));
    } else if (!engine::text::TryParseShortDate(text, first)) {
        // An unreadable date counts as today, giving day 0, and the stored text is left as it is.
        first = today.Date();
    }
    int days = static_cast<int>(today.SecondsSince(first) / 86400.0);
    int stored = store.GetInt("LastRetentionSendDay", 0);
    if (stored < days) {
        store.SetInt("LastRetentionSendDay", days);
        stored = days;
    }
    return stored;
}

int SystemMemoryMB() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    // Widened first, since the byte count can overflow a 32-bit long.
    return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}

bool BluetoothConnected() {
    return false;
}

}  // namespace AnalyticsProfile
