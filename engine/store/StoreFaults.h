// A hook under the store's SQLite files for tests that must meet a full disk, a failing disk or a
// kill at one exact write: every write SQLite makes to a file of a store opened while a hook is
// set passes the hook first, which lets it through, fails it, or ends the process right there.
// Process-wide. The hook is called on whichever thread writes (the main thread, the store's worker).
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace engine::store_faults {

struct Write {
    std::string_view file;  // the path SQLite opened: the database, its -wal, a good copy
    int64_t offset = 0;
    int bytes = 0;
};

enum class Verdict { Proceed, DiskFull, IoError };

using Hook = std::function<Verdict(const Write&)>;

// Stores (and good copies) opened after a hook is set route their writes through it; set an empty
// hook to let every write through again. Replacing the hook is safe while writes are under way.
void SetWriteHook(Hook hook);
bool HookSet();
// The SQLite VFS name to open files with: the hooked one while a hook is set, else null (default).
const char* VfsName();

}  // namespace engine::store_faults
