#pragma once

// Another program's hold on the local database file (a backup or inspection tool): a
// connection of its own that keeps the file's lock while it lives.

#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testing_support {

class OtherProgramsLock {
public:
    // `exclusive`: nobody else may even read the file; otherwise others read but may not
    // write.
    explicit OtherProgramsLock(bool exclusive) {
        const auto path = platform::Paths::documentsDirectory() / "tirraData.sql";
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        const char* sql = exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                      "CREATE TABLE IF NOT EXISTS other(x); INSERT INTO other VALUES (1);"
                                    : "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS other(x);";
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    ~OtherProgramsLock() { release(); }
    OtherProgramsLock(const OtherProgramsLock&) = delete;
    OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;

    // Lets go of the file: its changes are rolled back.
    void release() {
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace testing_support
