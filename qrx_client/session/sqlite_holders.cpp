/*
 * Implements the local-database helpers: getting the host's isqlite3_db, binding a row of strings
 * to a statement, running work inside a transaction, and a result holder that reads fields by
 * column name with defaults. run_on_local_db is the outer guard that turns a thrown failure into a
 * log line, a message and the caller's `failed` answer.
 */
#include "qrx_client/session/sqlite_holders.h"

#include <cstdlib>
#include <exception>
#include <vector>

#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/loader/dll_manager.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/text_codec.h"

std::string utf8_to_ansi(const std::string& text) { return utf8_to_gbk(text); }

bool acquire_local_db(sqlite_db_holder& db) {
    vex::tt::dll_manager* manager = vex::tt::get_dll_manager();
    vex::tt::main_object* host = manager != nullptr ? manager->get_main_object() : nullptr;
    // The final check of `db` covers a query that reports success but leaves the holder empty.
    return host != nullptr && host->query_interface(db.receive(), "isqlite3_db") && db;
}

namespace {

// The pointers point into `row`'s strings, so `row` must outlive their use; exec_bound and
// query_bound hold it for the whole call.
std::vector<const char*> bound_values(const row_values& row) {
    std::vector<const char*> values;
    values.reserve(row.size());
    for (const std::string& value : row) {
        values.push_back(value.c_str());
    }
    return values;
}

}  // namespace

void create_when_missing(vex::tt::isqlite3_db& db, const char* table, const char* create) {
    if (!db.table_exists(table)) {
        db.exec(create, nullptr, 0);
    }
}

int exec_bound(vex::tt::isqlite3_db& db, const char* statement, const row_values& row) {
    const std::vector<const char*> values = bound_values(row);
    return db.exec(statement, values.data(), static_cast<int>(values.size()));
}

void query_bound(vex::tt::isqlite3_db& db, const char* statement, const row_values& row,
                 sqlite_result_holder& out) {
    const std::vector<const char*> values = bound_values(row);
    db.query(statement, values.data(), static_cast<int>(values.size()), out.receive());
}

bool in_transaction(vex::tt::isqlite3_db& db, const std::function<void()>& work) {
    // The begin runs outside the try: if it throws, nothing is rolled back and the failure reaches
    // the caller directly.
    db.exec("begin transaction;", nullptr, 0);
    try {
        work();
        // A thrown failure leads to the rollback below; a commit's zero answer only makes the
        // result false.
        return db.exec("commit transaction;", nullptr, 0) != 0;
    } catch (...) {
        try {
            db.exec("rollback transaction;", nullptr, 0);
        } catch (vex::tt::CSqliteException* e) {
            e->release();  // the first failure is the one to report
        }
        // Rethrows the original exception whatever its type, including a CSqliteException* that
        // the caller must release.
        throw;
    }
}

namespace {

void log_sqlite_failure(const char* function, const char* what) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_DB_ERROR, __FILE__, __LINE__,
                       "%s(), %s", function, what);
}

}  // namespace

bool run_on_local_db(vex::tt::isqlite3_db& db, const char* function, bool failed, ui::CWnd* owner,
                     const std::function<bool(vex::tt::isqlite3_db&)>& work) {
    try {
        // The database throws CSqliteException by pointer, so it is caught by pointer, its text is
        // used for both the log and the message, and only then is it released.
        return work(db);
    } catch (vex::tt::CSqliteException* e) {
        log_sqlite_failure(function, e->get_error_text());
        // Message "2401" is a format that takes the database's error text as its argument.
        const std::string format = get_error_message().GetText("2401", true);
        show_message(
            {owner, string_format(format.c_str(), e->get_error_text()), ui::MB_ICONINFORMATION});
        e->release();
    } catch (const std::exception& e) {
        log_sqlite_failure(function, e.what());
    } catch (...) {
        log_sqlite_failure(function, "unknown failure");
    }
    return failed;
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

int sqlite_result_holder::get_int(const char* column, int default_value) const {
    // With no result the answer is 0, not default_value; default_value applies only to a NULL or
    // missing column.
    if (result_ == nullptr) {
        return 0;
    }
    const char* text = result_->get_field(column, nullptr);
    return text == nullptr ? default_value : std::atoi(text);
}

std::string sqlite_result_holder::get_text(const char* column,
                                           const std::string& default_text) const {
    if (result_ == nullptr) {
        return {};
    }
    // The default is the client's own text already; only what the database holds is UTF-8.
    const char* text = result_->get_field(column, nullptr);
    return text == nullptr ? default_text : utf8_to_ansi(text);
}

double sqlite_result_holder::get_double(const char* column, double default_value) const {
    if (result_ == nullptr) {
        return 0;
    }
    const char* text = result_->get_field(column, nullptr);
    // atof, like atoi above, gives 0 for text that is not a number, so "abc" reads as 0 rather
    // than as the default.
    return text == nullptr ? default_value : std::atof(text);
}
