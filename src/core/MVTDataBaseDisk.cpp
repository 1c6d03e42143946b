/*
 * Wraps SQLite's default file access in variants that each put one disk fault in the way. The
 * first request for a fault registers the variants, and a database opened through one gets a
 * wrapper around the system's own file. Calls on that wrapper pass through to the system's file
 * unless the fault applies, in which case an SQLite error code comes back instead. The fault
 * travels from the registered variant into each file at open, so later calls need only the file
 * itself.
 */
#include "core/MVTDataBaseDisk.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <string>

namespace dbdisk {
namespace {

// A file of the fault's access: the system's own file behind it, in the same allocation.
struct FaultFile {
    // Must stay the first member: SQLite holds a pointer to this base, and of() casts that pointer
    // back to the whole FaultFile.
    sqlite3_file base;
    MVTDataBaseDiskFault fault;
    std::string* name;  // the path it was opened at (the main file's, for its shared index)
    // The system's file starts right after this struct, in the extra bytes that registerAll asks
    // for through szOsFile.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultFile* of(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file); }
sqlite3_vfs* systemAccess() { return sqlite3_vfs_find(nullptr); }

bool failsWrites(sqlite3_file* file) { return of(file)->fault == MVTDataBaseDiskFault::FailingDisk; }

// SQLite owns and frees the block that holds both files, so only the path string is deleted here.
int fileClose(sqlite3_file* file) {
    auto* faulty = of(file);
    int rc = faulty->real()->pMethods ? faulty->real()->pMethods->xClose(faulty->real()) : SQLITE_OK;
    delete faulty->name;
    faulty->name = nullptr;
    return rc;
}
int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    auto* real = of(file)->real();
    return real->pMethods->xRead(real, out, amount, offset);
}
int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    // Refused before the system's file is touched, so its content stays as it was and reads go on
    // working.
    if (failsWrites(file)) return SQLITE_IOERR_WRITE;
    auto* real = of(file)->real();
    return real->pMethods->xWrite(real, data, amount, offset);
}
int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    if (failsWrites(file)) return SQLITE_IOERR_TRUNCATE;
    auto* real = of(file)->real();
    return real->pMethods->xTruncate(real, size);
}
int fileSync(sqlite3_file* file, int flags) {
    if (failsWrites(file)) return SQLITE_IOERR_FSYNC;
    auto* real = of(file)->real();
    return real->pMethods->xSync(real, flags);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    auto* real = of(file)->real();
    return real->pMethods->xFileSize(real, size);
}
// Locks go to the system's file, so a connection with a fault and an ordinary one on the same
// database still exclude each other.
int fileLock(sqlite3_file* file, int level) {
    auto* real = of(file)->real();
    return real->pMethods->xLock(real, level);
}
int fileUnlock(sqlite3_file* file, int level) {
    auto* real = of(file)->real();
    return real->pMethods->xUnlock(real, level);
}
int fileCheckReservedLock(sqlite3_file* file, int* out) {
    auto* real = of(file)->real();
    return real->pMethods->xCheckReservedLock(real, out);
}
int fileControl(sqlite3_file* file, int op, void* arg) {
    auto* real = of(file)->real();
    return real->pMethods->xFileControl(real, op, arg);
}
int fileSectorSize(sqlite3_file* file) {
    auto* real = of(file)->real();
    return real->pMethods->xSectorSize(real);
}
int fileDeviceCharacteristics(sqlite3_file* file) {
    auto* real = of(file)->real();
    return real->pMethods->xDeviceCharacteristics(real);
}
int fileShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    auto* faulty = of(file);
    auto* real = faulty->real();
    // The wrapper's own table promises version 3, so SQLite may ask for shared memory even when
    // the system's file has none; this check answers in its place.
    if (real->pMethods->iVersion < 2 || !real->pMethods->xShmMap) return SQLITE_IOERR_SHMMAP;
    // The shared index is made beside the file: in a folder that takes nothing new, a
    // missing one can't be made.
    if (faulty->fault == MVTDataBaseDiskFault::ReadOnlyFolder && faulty->name) {
        int exists = 0;
        // For a database at "/a/b.sql" the path checked is "/a/b.sql-shm".
        const std::string shm = *faulty->name + "-shm";
        systemAccess()->xAccess(systemAccess(), shm.c_str(), SQLITE_ACCESS_EXISTS, &exists);
        if (!exists) return SQLITE_CANTOPEN;
    }
    return real->pMethods->xShmMap(real, page, size, extend, out);
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    auto* real = of(file)->real();
    return real->pMethods->xShmLock(real, offset, n, flags);
}
void fileShmBarrier(sqlite3_file* file) {
    auto* real = of(file)->real();
    real->pMethods->xShmBarrier(real);
}
int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    auto* real = of(file)->real();
    return real->pMethods->xShmUnmap(real, deleteFlag);
}
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    auto* real = of(file)->real();
    // A null page with SQLITE_OK means nothing is mapped, and SQLite then reads the page through
    // fileRead.
    if (real->pMethods->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return real->pMethods->xFetch(real, offset, amount, out);
}
int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    auto* real = of(file)->real();
    if (real->pMethods->iVersion < 3) return SQLITE_OK;
    return real->pMethods->xUnfetch(real, offset, page);
}

// The entries are positional and must follow the member order of sqlite3_io_methods; version 3 is
// what makes SQLite look at the shared memory and fetch entries.
const sqlite3_io_methods kFileMethods = {
    3,           fileClose,       fileRead,         fileWrite,     fileTruncate,   fileSync,
    fileSize,    fileLock,        fileUnlock,       fileCheckReservedLock,         fileControl,
    fileSectorSize,               fileDeviceCharacteristics,       fileShmMap,     fileShmLock,
    fileShmBarrier,               fileShmUnmap,     fileFetch,     fileUnfetch,
};

MVTDataBaseDiskFault faultOf(sqlite3_vfs* vfs) { return *static_cast<MVTDataBaseDiskFault*>(vfs->pAppData); }

int accessOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* faulty = of(file);
    // SQLite calls xClose only on a file whose method table is set. Leaving it null until the open
    // has succeeded means a failed open needs no closing, and no path string has been allocated by
    // then.
    faulty->base.pMethods = nullptr;
    faulty->fault = faultOf(vfs);
    faulty->name = nullptr;
    faulty->real()->pMethods = nullptr;
    sqlite3_vfs* system = systemAccess();
    // A read-only file concerns the main database alone, so its log and journal still open for
    // writing; a read-only folder covers every file opened through it.
    const bool readOnly = (faulty->fault == MVTDataBaseDiskFault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB)) ||
                          faulty->fault == MVTDataBaseDiskFault::ReadOnlyFolder;
    // SQLite passes a null name for a temporary file, which leaves no path to look up.
    if (faulty->fault == MVTDataBaseDiskFault::ReadOnlyFolder && name) {
        int exists = 0;
        system->xAccess(system, name, SQLITE_ACCESS_EXISTS, &exists);
        if (!exists) return SQLITE_CANTOPEN;
    }
    if (readOnly && (flags & SQLITE_OPEN_READWRITE)) {
        // Create is valid only together with read-write, so both go: 0x106 (main database, create,
        // read-write) becomes 0x101 (main database, read-only).
        flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        flags |= SQLITE_OPEN_READONLY;
    }
    // The system's open reports the flags it really used through outFlags, which is how SQLite
    // learns that the file is read-only.
    const int rc = system->xOpen(system, name, faulty->real(), flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (name) faulty->name = new std::string(name);
    faulty->base.pMethods = &kFileMethods;
    return SQLITE_OK;
}

int accessDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    // Removing an entry changes the folder, so it is refused here; under the other faults deletes
    // go through.
    if (faultOf(vfs) == MVTDataBaseDiskFault::ReadOnlyFolder) return SQLITE_IOERR_DELETE;
    return systemAccess()->xDelete(systemAccess(), name, syncDir);
}

int accessAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    int rc = systemAccess()->xAccess(systemAccess(), name, flags, out);
    // Only the question whether the path is writable gets a changed answer; a check for existence
    // still tells the truth.
    if (rc == SQLITE_OK && flags == SQLITE_ACCESS_READWRITE && faultOf(vfs) == MVTDataBaseDiskFault::ReadOnlyFolder)
        *out = 0;
    return rc;
}

// This and the plain forwards below hand over the system's own object, not the variant, because
// its methods rely on their own data there.
int accessFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return systemAccess()->xFullPathname(systemAccess(), name, size, out);
}
void* accessDlOpen(sqlite3_vfs*, const char* name) { return systemAccess()->xDlOpen(systemAccess(), name); }
void accessDlError(sqlite3_vfs*, int size, char* out) { systemAccess()->xDlError(systemAccess(), size, out); }
void (*accessDlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return systemAccess()->xDlSym(systemAccess(), library, symbol);
}
void accessDlClose(sqlite3_vfs*, void* library) { systemAccess()->xDlClose(systemAccess(), library); }
int accessRandomness(sqlite3_vfs*, int size, char* out) {
    return systemAccess()->xRandomness(systemAccess(), size, out);
}
int accessSleep(sqlite3_vfs*, int micro) { return systemAccess()->xSleep(systemAccess(), micro); }
int accessCurrentTime(sqlite3_vfs*, double* out) { return systemAccess()->xCurrentTime(systemAccess(), out); }
int accessGetLastError(sqlite3_vfs*, int size, char* out) {
    return systemAccess()->xGetLastError(systemAccess(), size, out);
}
int accessCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return systemAccess()->xCurrentTimeInt64(systemAccess(), out);
}

// The registered vfs points back at the fault and name beside it, so an entry must neither move
// nor go away while SQLite knows it.
struct Access {
    MVTDataBaseDiskFault fault;
    const char* name;
    sqlite3_vfs vfs{};
};

// A new fault needs an entry here, otherwise access() answers with the system's own access.
Access kAccesses[] = {
    {MVTDataBaseDiskFault::ReadOnlyFile, "tirra-read-only-file"},
    {MVTDataBaseDiskFault::ReadOnlyFolder, "tirra-read-only-folder"},
    {MVTDataBaseDiskFault::FailingDisk, "tirra-failing-disk"},
};

void registerAll() {
    sqlite3_vfs* system = systemAccess();
    for (Access& access : kAccesses) {
        sqlite3_vfs& vfs = access.vfs;
        vfs.iVersion = 2;
        // Room for both files in one block: with a 24-byte FaultFile and a system file of 120
        // bytes, SQLite allocates 144.
        vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + system->szOsFile;
        vfs.mxPathname = system->mxPathname;
        vfs.zName = access.name;
        vfs.pAppData = &access.fault;
        vfs.xOpen = accessOpen;
        vfs.xDelete = accessDelete;
        vfs.xAccess = accessAccess;
        vfs.xFullPathname = accessFullPathname;
        vfs.xDlOpen = accessDlOpen;
        vfs.xDlError = accessDlError;
        vfs.xDlSym = accessDlSym;
        vfs.xDlClose = accessDlClose;
        vfs.xRandomness = accessRandomness;
        vfs.xSleep = accessSleep;
        vfs.xCurrentTime = accessCurrentTime;
        vfs.xGetLastError = accessGetLastError;
        vfs.xCurrentTimeInt64 = accessCurrentTimeInt64;
        // The 0 keeps the system's access as the default. Were a variant the default,
        // systemAccess() would return it and each forwarded call would call itself without end.
        sqlite3_vfs_register(&vfs, 0);
    }
}

}  // namespace

sqlite3_vfs* access(MVTDataBaseDiskFault fault) {
    if (fault == MVTDataBaseDiskFault::None) return systemAccess();
    static std::once_flag registered;
    // Threads asking for a fault at the same time wait here until all variants are registered.
    std::call_once(registered, registerAll);
    for (Access& access : kAccesses)
        if (access.fault == fault) return &access.vfs;
    return systemAccess();
}

// Going through access() registers the variants first, so SQLite already knows the name when a
// caller opens a database with it.
const char* accessName(MVTDataBaseDiskFault fault) { return access(fault)->zName; }

}  // namespace dbdisk
