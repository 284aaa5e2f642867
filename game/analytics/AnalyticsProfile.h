// The few profile values and device facts the analytics start-up reports, read straight from the
// settings store under the profile's own key names (the profile store keeps the same rules), and
// the memory and Bluetooth facts of the device. Kept in one place so they can move onto the
// profile store in one edit. Main thread only.
#pragma once
#include <string>

namespace AnalyticsProfile {

// "ab_test_name"; on first read the app version + "_B" (random draw above 50 of [0, 100)) or "_A".
std::string ABTestName();
// Raises "LastRetentionSendDay" to the whole days since "UserFirstGamePlayedDate" (written today
// on first read) and returns it; never lowers it.
int UpdateRetentionDay();
// System memory in MB.
int SystemMemoryMB();
// Whether a Bluetooth audio device is connected; the desktop host answers false.
bool BluetoothConnected();

}  // namespace AnalyticsProfile
