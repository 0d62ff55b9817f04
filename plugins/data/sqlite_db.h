#pragma once

#include "include/interface/isqlite3_db.h"
#include "plugins/data/sqlite_database.h"

namespace vex::db {

// One reference handed out under "isqlite3_db"; every reference works on the process's one
// database.
class sqlite_db final : public vex::tt::isqlite3_db {
public:
    explicit sqlite_db(sqlite_database& database) : database_(database) {}

    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "isqlite3_db"; }

    bool open(const char* path) override { return database_.open(path); }
    bool table_exists(const char* table) override { return database_.table_exists(table); }
    int exec(const char* statement, const char* const* values, int count) override;
    void query(const char* statement, const char* const* values, int count,
               vex::tt::isqlite3_result** out) override;

private:
    sqlite_database& database_;
};

}  // namespace vex::db
