#pragma once

// The local database plug-in's interface "isqlite3_db" (module "idll.data.dll"): one SQLite
// database per process, shared by every reference the plug-in hands out, with statements
// whose values travel only as bound parameters.
//
// Statements, values and column names are the client's GBK text; the database stores text as
// UTF-8 and hands it back as stored, in UTF-8, for the client to convert (utf8_to_ansi).
// Paths are the file system's own names, passed through.
// Every failure of a statement is thrown as a `CSqliteException*`; the catcher releases it.

#include <string>
#include <utility>

#include "include/interface/interface_base.h"

namespace vex::tt {

// Thrown by pointer across the plug-in boundary, so its type must match on both sides.
class __attribute__((visibility("default"))) CSqliteException {
public:
    explicit CSqliteException(std::string text) : text_(std::move(text)) {}
    virtual ~CSqliteException() = default;
    CSqliteException(const CSqliteException&) = delete;
    CSqliteException& operator=(const CSqliteException&) = delete;

    // SQLite's own message, in GBK.
    const char* get_error_text() const { return text_.c_str(); }
    void release() { delete this; }

private:
    std::string text_;
};

// The rows of one query, read completely when the query ran. Row 0 is current at first.
class isqlite3_result : public interface_base {
public:
    virtual int row_count() = 0;
    // Makes `row` (from 0) current; outside the rows no row is current.
    virtual void seek(int row) = 0;
    // The UTF-8 text of the named column in the current row; `default_text` when the column
    // is NULL or missing, or no row is current. Valid until the result is released.
    virtual const char* get_field(const char* column, const char* default_text) = 0;
};

class isqlite3_db : public interface_base {
public:
    // Opens, or creates, the process's database file, closing the one open before. false
    // when the file cannot be opened as a database.
    virtual bool open(const char* path) = 0;

    virtual bool table_exists(const char* table) = 0;

    // Runs one statement with `count` values bound to its parameters in order (a null value
    // binds NULL; numbers are passed as their decimal text and the column's type converts
    // them). Returns nonzero; failures throw.
    virtual int exec(const char* statement, const char* const* values, int count) = 0;

    // Runs one select the same way; `out` receives a new result that the caller releases.
    virtual void query(const char* statement, const char* const* values, int count,
                       isqlite3_result** out) = 0;
};

}  // namespace vex::tt
