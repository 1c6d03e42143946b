#pragma once

// What can still be read of a damaged database file, table by table and row by row, for the
// local database as it sets such a file aside (core/MVTtirraDataBase.cpp): the rows of the
// tables a person's own unsent work lives in are copied into the new file before anything
// else is written there.

#include <string>
#include <vector>

struct sqlite3;

namespace dbsalvage {

// A table to keep: its name, its creation and the columns copied (all of them).
struct TableSpec {
    const char* name;
    const char* creating;
    const char* columns;
};

struct TableKept {
    int kept = 0;  // rows read and written into the new file
    int lost = 0;  // rows known to be there (an index names them) that could not be read or written
    // False when part of the table could not be reached at all (its pages unreadable and no
    // index naming their rows): more rows than `lost` may be gone.
    bool whole = true;
};

// Reads the file at `damaged` (and the log beside it, "-wal") through a copy made in
// `scratch` (a folder; the copy is removed again), so that the file set aside stays as it
// was; without room for the copy nothing is read. A copy whose header is damaged is given a plausible one first. Each table of `tables`
// that the file holds is read row by row: its rows found by a scan from either end and by
// every index of the table, each read on its own, so that one unreadable page costs only
// the rows on it. What was read is written into `target` (an open database, its tables made
// as needed) in one transaction. Without a target, every row read counts as lost. One result
// a table, in the order given.
std::vector<TableKept> salvage(const std::string& damaged, const std::string& scratch,
                               const std::vector<TableSpec>& tables, sqlite3* target);

}  // namespace dbsalvage
