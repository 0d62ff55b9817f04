/*
 * Serves the plug-in's root object: each query for "isqlite3_db" allocates a new sqlite_db wrapper
 * bound to the process database.
 */
#include "plugins/data/data_dll.h"

#include <cstring>
#include <new>

#include "plugins/data/sqlite_db.h"

namespace vex::db {

bool data_dll::query_interface(void** out, const char* name) {
    if (out == nullptr || name == nullptr || std::strcmp(name, "isqlite3_db") != 0) {
        return false;
    }
    auto* db = new (std::nothrow) sqlite_db(process_database());
    if (db == nullptr) {
        return false;
    }
    *out = static_cast<void*>(static_cast<vex::tt::isqlite3_db*>(db));
    return true;
}

}  // namespace vex::db

extern "C" vex::tt::idll* f_create_obj(int /*reserved*/) {
    return new (std::nothrow) vex::db::data_dll;
}
