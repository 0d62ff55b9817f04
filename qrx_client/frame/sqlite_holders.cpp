/*
 * Helpers over the host's SQLite interface. acquire_local_db asks the DLL manager's main object
 * for the "isqlite3_db" interface. sqlite_result_holder wraps one result set: it releases the set
 * on reset and reads fields as ints or as client text.
 */
#include "qrx_client/frame/sqlite_holders.h"

#include <cstdlib>

#include "qrx_client/foundation/loader/dll_manager.h"
#include "qrx_client/foundation/util/text_codec.h"

std::string utf8_to_ansi(const std::string& text) { return utf8_to_gbk(text); }

// The checks run left to right, so nothing null is dereferenced. The result is false with no
// manager, no main object, a failed query, or a query that succeeds but leaves db empty.
bool acquire_local_db(sqlite_db_holder& db) {
    vex::tt::dll_manager* manager = vex::tt::get_dll_manager();
    vex::tt::main_object* host = manager != nullptr ? manager->get_main_object() : nullptr;
    return host != nullptr && host->query_interface(db.receive(), "isqlite3_db") && db;
}

void sqlite_result_holder::reset() {
    if (result_ != nullptr) {
        result_->release();
        result_ = nullptr;
    }
}

int sqlite_result_holder::row_count() const {
    return result_ != nullptr ? result_->row_count() : 0;
}

void sqlite_result_holder::seek(int row) const {
    if (result_ != nullptr) {
        result_->seek(row);
    }
}

// A field that is absent (null text) gives default_value; a present text gives what atoi makes of
// it, for example 0 for "abc".
int sqlite_result_holder::get_int(const char* column, int default_value) const {
    if (result_ == nullptr) {
        return 0;
    }
    const char* text = result_->get_field(column, nullptr);
    return text == nullptr ? default_value : std::atoi(text);
}

// A null field returns default_text as it is; any other text is converted from UTF-8 to GBK.
std::string sqlite_result_holder::get_text(const char* column,
                                           const std::string& default_text) const {
    if (result_ == nullptr) {
        return {};
    }
    // The default is the client's own text already; only what the database holds is UTF-8.
    const char* text = result_->get_field(column, nullptr);
    return text == nullptr ? default_text : utf8_to_ansi(text);
}
