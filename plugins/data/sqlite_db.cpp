/*
 * Forwards each reference's calls to the shared database, where failures are thrown rather than
 * returned.
 */
#include "plugins/data/sqlite_db.h"

namespace vex::db {

int sqlite_db::exec(const char* statement, const char* const* values, int count) {
    database_.exec(statement, values, count);
    return 1;
}

void sqlite_db::query(const char* statement, const char* const* values, int count,
                      vex::tt::isqlite3_result** out) {
    std::unique_ptr<sqlite_result> result = database_.query(statement, values, count);
    // The caller takes ownership of the result; with a null out it is freed on return.
    if (out != nullptr) {
        *out = result.release();
    }
}

}  // namespace vex::db
