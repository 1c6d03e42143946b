#include "core/MVTDataBaseSalvage.h"

#include "platform/Log.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace dbsalvage {

namespace {

namespace fs = std::filesystem;

struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using Value = std::unique_ptr<sqlite3_value, ValueFree>;
using Row = std::vector<Value>;

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    // Opened to read what it can: a table whose pages lie past the end of a file cut short
    // is no reason to refuse the rest of the schema.
    bool open(const std::string& name, int flags) {
        close();
        if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) == SQLITE_OK &&
            sqlite3_db_config(db_, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr) == SQLITE_OK)
            return true;
        close();
        return false;
    }
    void close() {
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The file reads as a database: its schema is there to the end.
bool schemaReads(sqlite3* db) {
    Statement all(db, "SELECT type, name FROM sqlite_master");
    if (!all) return false;
    int status;
    while ((status = sqlite3_step(all.get())) == SQLITE_ROW) {
    }
    return status == SQLITE_DONE;
}

void put16(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}
void put32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// A header for the copy as SQLite writes one for a file of pages of `pageSize` bytes in
// this app's settings (UTF-8, no auto-vacuum, the log beside it when `logged`); the free
// list is left out, as nothing is written to the copy.
bool writeHeader(const fs::path& file, unsigned pageSize, bool logged) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size < 100) return false;
    unsigned char header[100] = {};
    std::memcpy(header, "SQLite format 3", 16);
    put16(header + 16, pageSize == 65536 ? 1 : pageSize);
    header[18] = header[19] = logged ? 2 : 1;
    header[21] = 64;
    header[22] = 32;
    header[23] = 32;
    put32(header + 24, 1);                                         // change counter
    put32(header + 28, static_cast<std::uint32_t>((size + pageSize - 1) / pageSize));
    put32(header + 40, 1);                                         // schema cookie
    put32(header + 44, 4);                                         // schema format
    put32(header + 56, 1);                                         // UTF-8
    put32(header + 92, 1);                                         // the size above is valid
    put32(header + 96, SQLITE_VERSION_NUMBER);
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    return static_cast<bool>(out);
}

// Opens the copy; one that does not read as a database is given a header of each page size
// in turn until one reads. False when none does.
bool openReadable(Database& db, const fs::path& copy, bool logged) {
    const int flags = SQLITE_OPEN_READWRITE;
    if (db.open(copy.string(), flags) && schemaReads(db.get())) return true;
    for (unsigned pageSize : {4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) {
        db.close();
        if (!writeHeader(copy, pageSize, logged)) return false;
        if (db.open(copy.string(), flags) && schemaReads(db.get())) {
            platform::log("The damaged database's header was rebuilt for pages of %u bytes", pageSize);
            return true;
        }
    }
    db.close();
    return false;
}

// Every rowid a statement lists into `ids`; true when it ran to its end.
bool collect(sqlite3* db, const std::string& sql, std::set<std::int64_t>& ids) {
    Statement listing(db, sql);
    if (!listing) return false;
    int status;
    while ((status = sqlite3_step(listing.get())) == SQLITE_ROW) ids.insert(sqlite3_column_int64(listing.get(), 0));
    return status == SQLITE_DONE;
}

// The rows of one table that can be read. A scan of the table stops at the first page it
// cannot read; the scan from the other end, and every index (each names every row), reach
// the rows beyond it. Each row is then read on its own: one that cannot be read is counted.
TableKept readTable(sqlite3* db, const TableSpec& table, std::vector<Row>& rows) {
    TableKept result;
    {
        Statement present(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
        if (!present) {
            result.whole = false;
            return result;
        }
        sqlite3_bind_text(present.get(), 1, table.name, -1, SQLITE_STATIC);
        const int status = sqlite3_step(present.get());
        if (status == SQLITE_DONE) return result;  // the file never had it
        if (status != SQLITE_ROW) {
            result.whole = false;
            return result;
        }
    }
    const std::string name = quoted(table.name);
    std::set<std::int64_t> ids;
    bool reached = collect(db, "SELECT rowid FROM " + name + " NOT INDEXED", ids);
    if (!reached) collect(db, "SELECT rowid FROM " + name + " NOT INDEXED ORDER BY rowid DESC", ids);
    std::vector<std::string> indexes;
    {
        Statement listing(db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?");
        if (listing) {
            sqlite3_bind_text(listing.get(), 1, table.name, -1, SQLITE_STATIC);
            while (sqlite3_step(listing.get()) == SQLITE_ROW)
                if (const auto* text = sqlite3_column_text(listing.get(), 0))
                    indexes.emplace_back(reinterpret_cast<const char*>(text));
        }
    }
    for (const auto& index : indexes)
        if (collect(db, "SELECT rowid FROM " + name + " INDEXED BY " + quoted(index), ids)) reached = true;
    result.whole = reached;

    Statement one(db, std::string("SELECT ") + table.columns + " FROM " + name + " WHERE rowid=?");
    if (!one) {
        result.whole = false;
        result.lost = static_cast<int>(ids.size());
        return result;
    }
    const int columns = sqlite3_column_count(one.get());
    for (const std::int64_t id : ids) {
        sqlite3_reset(one.get());
        sqlite3_bind_int64(one.get(), 1, id);
        if (sqlite3_step(one.get()) != SQLITE_ROW) {
            ++result.lost;
            continue;
        }
        Row row;
        bool whole = true;
        for (int column = 0; column < columns && whole; ++column) {
            Value value(sqlite3_value_dup(sqlite3_column_value(one.get(), column)));
            whole = value != nullptr;
            row.push_back(std::move(value));
        }
        // The row to its end: a row whose overflow pages are damaged fails here.
        if (!whole || sqlite3_step(one.get()) != SQLITE_DONE) {
            ++result.lost;
            continue;
        }
        rows.push_back(std::move(row));
    }
    return result;
}

// Writes the rows read into `target`, in one transaction: false when it did not take them.
bool writeRows(sqlite3* target, const std::vector<TableSpec>& tables, const std::vector<std::vector<Row>>& rows) {
    if (sqlite3_exec(target, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool written = sqlite3_exec(target, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (std::size_t t = 0; written && t < tables.size(); ++t) {
        if (rows[t].empty()) continue;
        written = sqlite3_exec(target, tables[t].creating, nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!written) break;
        const std::size_t count = rows[t].front().size();
        std::string places;
        for (std::size_t i = 0; i < count; ++i) places += i ? ",?" : "?";
        Statement insert(target, std::string("INSERT OR IGNORE INTO ") + quoted(tables[t].name) + " (" +
                                     tables[t].columns + ") VALUES (" + places + ")");
        written = static_cast<bool>(insert);
        for (const Row& row : rows[t]) {
            if (!written) break;
            sqlite3_reset(insert.get());
            for (std::size_t i = 0; i < row.size(); ++i) sqlite3_bind_value(insert.get(), int(i) + 1, row[i].get());
            written = sqlite3_step(insert.get()) == SQLITE_DONE;
        }
    }
    written = written && sqlite3_exec(target, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!written) sqlite3_exec(target, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(target, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return written;
}

// The damaged file and its log copied into `scratch`; empty when they could not be.
fs::path copyOf(const fs::path& damaged, const fs::path& scratch, bool& logged) {
    std::error_code ec;
    fs::create_directories(scratch, ec);
    const fs::path copy = scratch / ("salvage-" + std::to_string(::getpid()) + ".sql");
    for (const char* part : {"", "-wal", "-shm", "-journal"}) fs::remove(copy.string() + part, ec);
    if (!fs::copy_file(damaged, copy, ec) || ec) return {};
    logged = false;
    const fs::path log = damaged.string() + "-wal";
    if (fs::exists(log, ec)) {
        if (!fs::copy_file(log, copy.string() + "-wal", ec) || ec) return {};
        logged = true;
    }
    return copy;
}

}  // namespace

std::vector<TableKept> salvage(const std::string& damaged, const std::string& scratch,
                               const std::vector<TableSpec>& tables, sqlite3* target) {
    std::vector<TableKept> results(tables.size());
    std::vector<std::vector<Row>> rows(tables.size());
    bool logged = false;
    const fs::path copy = copyOf(damaged, scratch, logged);
    Database db;
    // Without room for a copy nothing is read: the file set aside stays as it was.
    const bool readable = !copy.empty() && openReadable(db, copy, logged);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (!readable) {
            results[t].whole = false;
            continue;
        }
        results[t] = readTable(db.get(), tables[t], rows[t]);
    }
    db.close();
    if (!copy.empty()) {
        std::error_code ec;
        for (const char* part : {"", "-wal", "-shm", "-journal"}) fs::remove(copy.string() + part, ec);
    }
    const bool written = target && writeRows(target, tables, rows);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const int read = static_cast<int>(rows[t].size());
        results[t].kept = written ? read : 0;
        results[t].lost += written ? 0 : read;
        if (read || results[t].lost || !results[t].whole)
            platform::log("%s: %d rows kept of the damaged database, %d lost%s", tables[t].name, results[t].kept,
                          results[t].lost, results[t].whole ? "" : ", and part of it could not be read");
    }
    return results;
}

}  // namespace dbsalvage
