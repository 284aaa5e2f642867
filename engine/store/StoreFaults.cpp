/*
 * Puts a layer between SQLite and its default VFS where a hook can refuse writes as a full or
 * failing disk would. SetWriteHook registers the layer and stores the hook; from then on VfsName
 * names it, and a connection opened by that name gets files whose writes pass through
 * WriteThrough. The other calls are handed on to the default VFS, apart from memory mapping, which
 * is switched off. A connection opened before the first hook was set keeps the default VFS and is
 * not affected by later hooks.
 */
#include "engine/store/StoreFaults.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>

namespace engine::store_faults {
namespace {

// Guards both variables below.
std::mutex g_mutex;
std::shared_ptr<const Hook> g_hook;  // replaced whole, read by copy, so a writer never sees it torn
// Never goes back to false, unlike `g_hook`, which can be cleared.
bool g_everSet = false;

// The caller runs the hook from its own reference, outside the lock. A hook may therefore call
// SetWriteHook without deadlock, and one replaced during its call lives until that call returns.
std::shared_ptr<const Hook> CurrentHook() {
    std::lock_guard lock(g_mutex);
    return g_hook;
}

// Our file wraps the default VFS's file, which lives right behind it in the same allocation.
struct File {
    // Must stay the first member: SQLite passes a sqlite3_file pointer, and the casts to File rely
    // on both having the same address.
    sqlite3_file base;
    sqlite3_file* real;
    // Held by pointer because SQLite supplies raw memory and runs no constructors or destructors;
    // Open creates it and Close deletes it.
    std::string* path;
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

int Close(sqlite3_file* f) {
    auto* file = reinterpret_cast<File*>(f);
    int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    delete file->path;
    file->path = nullptr;
    return rc;
}
// The inner file goes in as the argument as well as choosing the method, since the default VFS
// casts it to its own type. The forwards below do the same.
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return Real(f)->pMethods->xRead(Real(f), buf, n, off);
}
int WriteThrough(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    auto* file = reinterpret_cast<File*>(f);
    if (auto hook = CurrentHook(); hook && *hook) {
        // The hook sees the path, offset and length: page 3 of a database with 4096-byte pages
        // arrives as offset 8192, length 4096. A refusal returns before the real write, so none of
        // those bytes reach the file.
        switch ((*hook)(Write{*file->path, off, n})) {
            case Verdict::Proceed:
                break;
            case Verdict::DiskFull:
                return SQLITE_FULL;
            case Verdict::IoError:
                return SQLITE_IOERR_WRITE;
        }
    }
    return file->real->pMethods->xWrite(file->real, buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
// Syncs, like truncations, are not shown to the hook; it judges writes alone.
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
// The WAL index is shared memory that SQLite changes directly, so those changes do not reach the
// hook either.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
// Memory-mapped reads stay off: every page then goes through xRead and xWrite, where we can see it.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    // Success with a null pointer tells SQLite that nothing is mapped, and it falls back to xRead.
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

// Version 3 tells SQLite that the shared-memory and fetch entries exist. The entries are matched
// by position, so they must keep the order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     WriteThrough,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls xClose after a failed open if this is set, so it stays null until the real file
    // is open and `path` exists.
    file->base.pMethods = nullptr;
    // The default VFS's file starts right after ours, in the extra room Register asks for through
    // `szOsFile`.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->path = nullptr;
    int rc = root->xOpen(root, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods) return rc;
    // SQLite passes a null name for temporary files; the hook sees those as an empty path.
    file->path = new std::string(name ? name : "");
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

// The default VFS must get its own `root`, not ours, because it may read its own fields from it.
// The same goes for the calls below.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xDelete(root, name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xAccess(root, name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xFullPathname(root, name, n, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xDlOpen(root, name);
}
void DlError(sqlite3_vfs* vfs, int n, char* out) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    root->xDlError(root, n, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xDlSym(root, handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    root->xDlClose(root, handle);
}
int Randomness(sqlite3_vfs* vfs, int n, char* out) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xRandomness(root, n, out);
}
int Sleep(sqlite3_vfs* vfs, int us) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xSleep(root, us);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xCurrentTime(root, out);
}
int GetLastError(sqlite3_vfs* vfs, int n, char* out) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xGetLastError ? root->xGetLastError(root, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    auto* root = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return root->xCurrentTimeInt64(root, out);
}

// Used both to register and to open; sqlite3_open_v2 fails on a name that is not registered.
constexpr const char* kVfsName = "shooter-faults";

void Register() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Static because SQLite keeps the pointer, not a copy.
        static sqlite3_vfs vfs{};
        sqlite3_vfs* root = sqlite3_vfs_find(nullptr);
        // Version 2 covers xCurrentTimeInt64; the system-call entries of version 3 stay unset, and
        // SQLite does not look for them.
        vfs.iVersion = 2;
        // SQLite allocates this much per open file. If File takes 24 bytes and the default VFS
        // wants 120, it allocates 144 and the real file begins at byte 24.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + root->szOsFile;
        vfs.mxPathname = root->mxPathname;
        vfs.zName = kVfsName;
        vfs.pAppData = root;
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        vfs.xDlOpen = DlOpen;
        vfs.xDlError = DlError;
        vfs.xDlSym = DlSym;
        vfs.xDlClose = DlClose;
        vfs.xRandomness = Randomness;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = CurrentTime;
        vfs.xGetLastError = GetLastError;
        vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        // The 0 keeps the usual default VFS, so only connections that ask for this one by name are
        // hooked.
        sqlite3_vfs_register(&vfs, 0);
    });
}

}  // namespace

void SetWriteHook(Hook hook) {
    // Comes before `g_everSet` can turn true, so VfsName cannot hand out a name SQLite does not
    // know yet.
    Register();
    std::lock_guard lock(g_mutex);
    // An empty hook is stored as null, so writes go ahead and HookSet answers false; `g_everSet`
    // keeps its value.
    g_hook = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
    g_everSet = g_everSet || g_hook;
}

bool HookSet() {
    std::lock_guard lock(g_mutex);
    return g_hook != nullptr;
}

// A null name makes sqlite3_open_v2 use the default VFS, so until a hook is set, files open
// without this layer.
const char* VfsName() {
    std::lock_guard lock(g_mutex);
    // Once a test has hooked the files, stores opened later keep the hooked VFS even while the
    // hook is cleared for a moment, so one test can fail, free and fail writes again.
    return g_everSet ? kVfsName : nullptr;
}

}  // namespace engine::store_faults
