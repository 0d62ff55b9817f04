/*
 * Answers a field of the row chosen by seek, looked up by exact column name.
 */
#include "plugins/data/sqlite_result.h"

#include <cstring>

namespace vex::db {

const char* sqlite_result::get_field(const char* column, const char* default_text) {
    // seek stores any number unchecked, so a row outside the results, like a NULL value or unknown
    // column, yields default_text.
    if (column == nullptr || current_ < 0 || current_ >= row_count()) {
        return default_text;
    }
    const row& values = rows_[static_cast<std::size_t>(current_)];
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i] == column) {
            return values[i] ? values[i]->c_str() : default_text;
        }
    }
    return default_text;
}

}  // namespace vex::db
