#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "plugins/data/sqlite_result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vex::db {

// The process's one database connection, shared by every "isqlite3_db" reference. Statements
// and values arrive in GBK and are stored as UTF-8; query results hand back the stored UTF-8. Any failure of a statement is thrown as a
// `CSqliteException*` carrying SQLite's message; calls from several threads take turns.
class sqlite_database {
public:
    sqlite_database() = default;
    ~sqlite_database();
    sqlite_database(const sqlite_database&) = delete;
    sqlite_database& operator=(const sqlite_database&) = delete;

    bool open(const char* path);
    bool table_exists(const char* table);
    void exec(const char* statement, const char* const* values, int count);
    std::unique_ptr<sqlite_result> query(const char* statement, const char* const* values,
                                         int count);

private:
    class prepared;

    void close();
    // Runs `work` on the open connection, under the lock, turning every failure into a
    // thrown CSqliteException*.
    template <class Work>
    auto run(Work&& work);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

// The process's database, closed when the plug-in is unloaded.
sqlite_database& process_database();

}  // namespace vex::db
