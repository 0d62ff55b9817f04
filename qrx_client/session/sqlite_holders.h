#pragma once

// The client's side of the local database: the owning holders through which every operation
// reaches "isqlite3_db" and its query results, and the conversion of the UTF-8 the database
// hands back into the client's GBK.

#include <functional>
#include <string>
#include <vector>

#include "include/interface/isqlite3_db.h"
#include "include/interface/object_holder.h"

namespace ui {
class CWnd;
}

// The text read back from the database, UTF-8, in GBK: every UTF-8 character that GBK holds
// keeps its meaning; one that GBK lacks becomes one "?", and its neighbours stay as they are.
std::string utf8_to_ansi(const std::string& text);

// One database reference or none; the host's query writes into receive().
using sqlite_db_holder = vex::tt::object_holder<vex::tt::isqlite3_db>;

// Fills `db` with a fresh reference from the host object ("isqlite3_db"); false when the host
// has none (the database plug-in is missing).
bool acquire_local_db(sqlite_db_holder& db);

// The values of one statement, bound to its parameters in order.
using row_values = std::vector<std::string>;

// Creates `table` with the statement `create` when the database lacks it.
void create_when_missing(vex::tt::isqlite3_db& db, const char* table, const char* create);
// Runs `statement` with `row` bound; the database's answer (nonzero).
int exec_bound(vex::tt::isqlite3_db& db, const char* statement, const row_values& row);
// Runs `work` between "begin transaction;" and "commit transaction;"; the commit's answer. A
// failure rolls the transaction back, so that the rows stay as they were and a later
// transaction can begin, and goes on to the caller.
bool in_transaction(vex::tt::isqlite3_db& db, const std::function<void()>& work);
// Runs one select with `row` bound into `out`.
class sqlite_result_holder;
void query_bound(vex::tt::isqlite3_db& db, const char* statement, const row_values& row,
                 sqlite_result_holder& out);

// Runs `work` on `db`. A database failure is logged at LOG_LEVEL_DB_ERROR as
// "<function>(), <text>" and shown as message "2401" over `owner`; the answer is then
// `failed`, as it is after any other failure (logged only).
bool run_on_local_db(vex::tt::isqlite3_db& db, const char* function, bool failed, ui::CWnd* owner,
                     const std::function<bool(vex::tt::isqlite3_db&)>& work);

// One query result or none, read through the few calls the client needs.
class sqlite_result_holder {
public:
    sqlite_result_holder() = default;
    ~sqlite_result_holder() { reset(); }
    sqlite_result_holder(const sqlite_result_holder&) = delete;
    sqlite_result_holder& operator=(const sqlite_result_holder&) = delete;

    // The place the query writes its result to; a result held before is released first.
    vex::tt::isqlite3_result** receive() {
        reset();
        return &result_;
    }
    explicit operator bool() const { return result_ != nullptr; }
    void reset();

    // 0 without a result.
    int row_count() const;
    // Makes `row` current; nothing without a result.
    void seek(int row) const;
    // The column as a number (atoi); `default_value` when it is NULL or missing, 0 without a
    // result.
    int get_int(const char* column, int default_value) const;
    // The column's text in GBK; `default_text` when it is NULL or missing, empty without a
    // result.
    std::string get_text(const char* column, const std::string& default_text) const;
    // The column as a number (atof); `default_value` when it is NULL or missing, 0 without a
    // result.
    double get_double(const char* column, double default_value) const;

private:
    vex::tt::isqlite3_result* result_ = nullptr;
};
