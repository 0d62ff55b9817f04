/*
 * Runs client statements on one shared SQLite connection. run takes the lock and checks the
 * connection, prepared turns GBK text and values into one bound statement, and exec or query step
 * it to the end. Failures leave as a heap-allocated CSqliteException whose message is converted
 * back to GBK.
 */
#include "plugins/data/sqlite_database.h"

#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <new>

#include "qrx_client/foundation/util/text_codec.h"

namespace vex::db {

namespace {

[[noreturn]] void fail(const std::string& utf8_text) {
    // Thrown as a pointer, matching the CSqliteException* that run rethrows unchanged.
    throw new vex::tt::CSqliteException(utf8_to_gbk(utf8_text));
}

[[noreturn]] void fail(sqlite3* db) { fail(sqlite3_errmsg(db)); }

// Only blanks and statement ends may follow the one statement a call runs.
bool only_ends(const char* text) {
    return text == nullptr || text[std::strspn(text, " \t\r\n;")] == '\0';
}

}  // namespace

// One statement, prepared from the client's GBK text, with its values bound as UTF-8.
class sqlite_database::prepared {
public:
    prepared(sqlite3* db, const char* statement, const char* const* values, int count) : db_(db) {
        if (statement == nullptr) {
            fail("no statement given");
        }
        const std::string sql = gbk_to_utf8(statement);
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        const int prepared_result =
            sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size() + 1), &stmt, &tail);
        // The statement is handed to its owner before the result is checked, so it is finalized
        // even when a check below throws.
        stmt_.reset(stmt);
        if (prepared_result != SQLITE_OK) {
            fail(db_);
        }
        // Text of only blanks or comments prepares without error but yields no statement.
        if (stmt_ == nullptr) {
            fail("no statement given");
        }
        // For "select 1; select 2" the tail is " select 2", which fails; a tail of only blanks and
        // semicolons passes.
        if (!only_ends(tail)) {
            fail("only one statement may run at a time");
        }
        const int expected = sqlite3_bind_parameter_count(stmt_.get());
        // The count must equal the statement's placeholders exactly; values may be null only when
        // there are none.
        if (count != expected || (count > 0 && values == nullptr)) {
            fail("the statement takes " + std::to_string(expected) + " values, " +
                 std::to_string(count) + " given");
        }
        for (int i = 0; i < count; ++i) {
            int bound = SQLITE_OK;
            if (values[i] == nullptr) {
                bound = sqlite3_bind_null(stmt_.get(), i + 1);
            } else {
                const std::string text = gbk_to_utf8(values[i]);
                // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because `text` is
                // gone after this iteration; parameters are numbered from 1.
                bound = sqlite3_bind_text64(stmt_.get(), i + 1, text.data(), text.size(),
                                            SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            if (bound != SQLITE_OK) {
                fail(db_);
            }
        }
    }

    prepared(const prepared&) = delete;
    prepared& operator=(const prepared&) = delete;

    // true with a row, false at the end.
    bool step() {
        const int result = sqlite3_step(stmt_.get());
        if (result == SQLITE_ROW) {
            return true;
        }
        // Any result other than a row or the end, such as a busy or constraint error, is thrown
        // with SQLite's message.
        if (result != SQLITE_DONE) {
            fail(db_);
        }
        return false;
    }

    sqlite3_stmt* get() const { return stmt_.get(); }

private:
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt_{nullptr, &sqlite3_finalize};
};

sqlite_database::~sqlite_database() { close(); }

void sqlite_database::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

template <class Work>
auto sqlite_database::run(Work&& work) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) {
        fail("no database is open");
    }
    try {
        return work();
    } catch (vex::tt::CSqliteException*) {
        throw;
    } catch (const std::exception& e) {
        // Conversions and memory: the caller knows only the database's own exception.
        fail(e.what());
    }
}

bool sqlite_database::open(const char* path) {
    std::lock_guard lock(mutex_);
    // Any earlier connection is closed first, so every reference now works on the new file; open
    // reports failure as false, never by throwing.
    close();
    if (path == nullptr || sqlite3_open_v2(path, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                           nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 may leave a handle even when it fails, which close releases.
        close();
        return false;
    }
    // SQLite reads the file only when it first needs it; a file that is not a database must
    // fail here, not at the first statement.
    // Deleted rows are overwritten in the file, so a replaced secret leaves no copy behind.
    if (sqlite3_exec(db_, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db_, "pragma secure_delete = on;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    return true;
}

bool sqlite_database::table_exists(const char* table) {
    return run([&] {
        // A null table name is bound as an empty name; the comparison ignores case.
        const char* values[] = {table != nullptr ? table : ""};
        prepared statement(
            db_, "select 1 from sqlite_master where type = 'table' and name = ? collate nocase;",
            values, 1);
        return statement.step();
    });
}

void sqlite_database::exec(const char* statement, const char* const* values, int count) {
    run([&] {
        prepared prepared_statement(db_, statement, values, count);
        while (prepared_statement.step()) {
        }
    });
}

std::unique_ptr<sqlite_result> sqlite_database::query(const char* statement,
                                                      const char* const* values, int count) {
    return run([&] {
        prepared prepared_statement(db_, statement, values, count);
        sqlite3_stmt* stmt = prepared_statement.get();
        const int columns = sqlite3_column_count(stmt);
        std::vector<std::string> names;
        for (int i = 0; i < columns; ++i) {
            const char* name = sqlite3_column_name(stmt, i);
            if (name == nullptr) {
                // A null name means SQLite ran out of memory; the bad_alloc becomes a
                // CSqliteException in run.
                throw std::bad_alloc();
            }
            names.emplace_back(name);
        }
        auto result = std::make_unique<sqlite_result>(std::move(names));
        while (prepared_statement.step()) {
            sqlite_result::row values_of_row;
            for (int i = 0; i < columns; ++i) {
                // The type is checked first because sqlite3_column_text also returns null for a
                // NULL value, which must stay no value rather than fail.
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                    values_of_row.emplace_back();
                    continue;
                }
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                if (text == nullptr) {
                    throw std::bad_alloc();
                }
                // The length comes from sqlite3_column_bytes after the text call, so zero bytes
                // inside a value are kept; the text stays UTF-8.
                values_of_row.emplace_back(
                    std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
            }
            result->add_row(std::move(values_of_row));
        }
        return result;
    });
}

sqlite_database& process_database() {
    static sqlite_database database;
    return database;
}

}  // namespace vex::db
