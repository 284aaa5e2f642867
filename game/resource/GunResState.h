// Where a content file currently lives, as the local manifest records it. The stored code adds
// ResState_NeedUpdate (16) when a newer copy waits on the server. Plain values; any thread.
#pragma once

enum GunResState : int {
    ResState_Error = 0,
    ResState_UseLocal = 1,
    ResState_UseDownloaded = 2,
    ResState_UseRemote = 3,
    ResState_NeedUpdate = 16,
    ResState_InUpdate = 32,
};
