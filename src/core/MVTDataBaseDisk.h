#pragma once

// How the local database reaches its disk: the system's own file access, or the same with a
// disk fault put in its way, so that the database layer's answers to a read-only file, a
// read-only folder and a failing disk can be tried where file modes stop nobody (a process
// running as root writes any file).

struct sqlite3_vfs;

enum class MVTDataBaseDiskFault {
    None,
    // The file opens for reading only: every write is refused.
    ReadOnlyFile,
    // Nothing new can be made in the folder: no log, no shared index, no new file; what is
    // there opens for reading only.
    ReadOnlyFolder,
    // Reads work; every write and sync fails with an I/O error.
    FailingDisk,
};

namespace dbdisk {

// The file access with this fault (registered on first use, never the default); the
// system's own access for None.
sqlite3_vfs* access(MVTDataBaseDiskFault fault);
const char* accessName(MVTDataBaseDiskFault fault);

}  // namespace dbdisk
