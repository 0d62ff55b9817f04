// The database plug-in as the client reaches it: the library's root object hands out
// "isqlite3_db" references that share one database file in a temporary folder.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/interface/idll.h"
#include "include/interface/isqlite3_db.h"
#include "include/interface/object_holder.h"

namespace {

using vex::tt::CSqliteException;
using vex::tt::isqlite3_db;
using vex::tt::isqlite3_result;
using vex::tt::object_holder;

// 澜石银行禾悦宝交易主站 in GBK, as the client holds it, and in UTF-8, as the file stores it.
const std::string server_name_gbk =
    "\xC0\xBD\xCA\xAF\xD2\xF8\xD0\xD0\xBA\xCC\xD4\xC3\xB1\xA6\xBD\xBB\xD2\xD7\xD6\xF7\xD5\xBE";
// The cast lets the u8 literal build a std::string whether u8 literals are char or char8_t.
const std::string server_name_utf8 = reinterpret_cast<const char*>(u8"澜石银行禾悦宝交易主站");

// Objects from the plug-in are freed through their own release, not through delete.
struct releaser {
    void operator()(vex::tt::interface_base* object) const { object->release(); }
};
using result_ptr = std::unique_ptr<isqlite3_result, releaser>;

// Holds query's out-parameter in a result_ptr so it is released on every path. A null result stays
// an empty pointer, which the tests assert against.
result_ptr run_query(isqlite3_db& db, const char* statement, const char* const* values, int count) {
    isqlite3_result* result = nullptr;
    db.query(statement, values, count, &result);
    return result_ptr(result);
}

class data_plugin_test : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so pattern then names the new folder;
        // it returns null on failure.
        std::string pattern = (std::filesystem::temp_directory_path() / "qrx-data-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The build supplies the plug-in's path as QRX_DATA_PLUGIN; RTLD_NOW resolves every symbol
        // at load, so a missing one fails here.
        library_ = dlopen(QRX_DATA_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        // The exported factory gives the root idll object, whose interface name must identify the
        // data library.
        auto create = reinterpret_cast<f_create_obj_t>(dlsym(library_, f_create_obj_symbol));
        ASSERT_NE(create, nullptr);
        root_ = create(0);
        ASSERT_NE(root_, nullptr);
        EXPECT_STREQ(root_->interface_name(), "idll.data.dll");
        ASSERT_TRUE(root_->init(nullptr, nullptr));
        // receive() lets query_interface fill db_, and open then makes qrx.db in the fresh folder.
        ASSERT_TRUE(root_->query_interface(db_.receive(), "isqlite3_db"));
        ASSERT_TRUE(db_->open(db_path().c_str()));
    }

    void TearDown() override {
        // Teardown runs in reverse order of setup: the database reference, then the root, then the
        // library.
        db_.reset();
        if (root_ != nullptr) {
            root_->release();
        }
        if (library_ != nullptr) {
            dlclose(library_);  // closes the process's database
        }
        std::filesystem::remove_all(dir_);
    }

    std::string db_path() const { return (dir_ / "qrx.db").string(); }

    // The text of a failing call's exception, which the catcher releases.
    template <class Call>
    static std::string thrown_text(Call&& call) {
        try {
            call();
        } catch (CSqliteException* e) {
            std::string text = e->get_error_text();
            e->release();
            return text;
        }
        // A call that does not throw yields this text, so that case shows as a mismatched message.
        return "(nothing thrown)";
    }

    std::filesystem::path dir_;
    void* library_ = nullptr;
    vex::tt::idll* root_ = nullptr;
    object_holder<isqlite3_db> db_;
};

TEST_F(data_plugin_test, values_with_quotes_and_gbk_text_are_stored_and_read_as_utf8) {
    EXPECT_FALSE(db_->table_exists("netsetting"));
    ASSERT_NE(db_->exec("create table netsetting ( tradename char(60),tradeip char(25),"
                        "tradeport char(10));",
                        nullptr, 0),
              0);
    EXPECT_TRUE(db_->table_exists("netsetting"));
    // The check matches whatever the letter case, as SQL matches table names.
    EXPECT_TRUE(db_->table_exists("NetSetting"));  // names are compared as SQL compares them

    // Values go in as GBK and come back as the UTF-8 the file holds.
    struct row_case {
        std::string name;
        std::string ip;
        std::string name_read;
        std::string ip_read;
    };
    // Each row tries a different hazard: GBK text that is stored as UTF-8, quotes and SQL inside
    // bound values, and an empty name.
    const std::vector<row_case> rows = {
        {server_name_gbk, "10.0.0.1", server_name_utf8, "10.0.0.1"},
        {"O'Brien's \"main\" site", "'; drop table netsetting; --", "O'Brien's \"main\" site",
         "'; drop table netsetting; --"},
        {"", "\xB1\xA6", "", "\xE5\xAE\x9D"},  // an empty text stays a text; 宝 alone
    };
    for (const row_case& row : rows) {
        // The values are bound to the ? parameters, so quotes and SQL in them are stored as
        // written; exec returns nonzero on success.
        const char* values[] = {row.name.c_str(), row.ip.c_str(), "443"};
        EXPECT_NE(db_->exec("insert into netsetting values (?, ?, ?);", values, 3), 0);
    }
    // The table still existing shows that the SQL in the second row's IP was stored as text, not
    // run.
    EXPECT_TRUE(db_->table_exists("netsetting"));

    for (const row_case& row : rows) {
        SCOPED_TRACE(row.ip);
        // Each row is looked up by its IP as written; the GBK IP finds its row because the bound
        // value is converted in the same way as the stored one.
        const char* values[] = {row.ip.c_str()};
        const result_ptr result =
            run_query(*db_.get(), "select * from netsetting where tradeip = ?;", values, 1);
        ASSERT_TRUE(result);
        // Exactly one row per IP shows that no insert was doubled or lost.
        ASSERT_EQ(result->row_count(), 1);
        EXPECT_EQ(std::string(result->get_field("tradename", "-")), row.name_read);
        EXPECT_EQ(std::string(result->get_field("tradeip", "-")), row.ip_read);
        EXPECT_STREQ(result->get_field("tradeport", "-"), "443");
    }

    // On disk the text is UTF-8 too, as another program reads it.
    sqlite3* raw = nullptr;
    // Opens the file with SQLite directly, read-only, so the plug-in's conversion plays no part.
    ASSERT_EQ(sqlite3_open_v2(db_path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "select tradename from netsetting where tradeip = '10.0.0.1'",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
              server_name_utf8);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

TEST_F(data_plugin_test, result_rows_seek_nulls_and_defaults) {
    db_->exec("create table usersinfo ( idx integer,username char(25),logintype char(25));",
              nullptr, 0);
    // The null pointer binds SQL NULL into logintype.
    const char* first[] = {"0", "8001", nullptr};
    const char* second[] = {"1", "8002", "2"};
    db_->exec("insert into usersinfo values (?, ?, ?);", first, 3);
    db_->exec("insert into usersinfo values (?, ?, ?);", second, 3);

    const result_ptr result =
        run_query(*db_.get(), "select * from usersinfo order by idx;", nullptr, 0);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->row_count(), 2);
    // Row 0 is current before any seek.
    EXPECT_STREQ(result->get_field("username", ""), "8001");
    EXPECT_STREQ(result->get_field("logintype", "1"), "1");  // NULL gives the default
    // With a null default, a NULL field gives back null rather than text.
    EXPECT_EQ(result->get_field("logintype", nullptr), nullptr);
    EXPECT_STREQ(result->get_field("no_such_column", "x"), "x");
    // seek moves the current row; at 2 (past the last row) and at -1, every field gives its
    // default.
    result->seek(1);
    EXPECT_STREQ(result->get_field("idx", ""), "1");  // the integer column reads as text
    EXPECT_STREQ(result->get_field("logintype", "1"), "2");
    result->seek(2);
    EXPECT_STREQ(result->get_field("username", "none"), "none");
    result->seek(-1);
    EXPECT_STREQ(result->get_field("username", "none"), "none");
}

TEST_F(data_plugin_test, failing_statements_throw_with_sqlites_message) {
    db_->exec("create table t (a char(10));", nullptr, 0);
    const char* one[] = {"x"};
    const char* two[] = {"x", "y"};
    // Each case pairs a failing call with the exact text its exception carries; the first four
    // texts are SQLite's own messages.
    const struct {
        const char* what;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"missing table", [&] { db_->exec("delete from nope;", nullptr, 0); },
         "no such table: nope"},
        {"missing table in a query",
         [&] { run_query(*db_.get(), "select * from nope;", nullptr, 0); }, "no such table: nope"},
        {"syntax", [&] { db_->exec("create tabel x (a);", nullptr, 0); },
         "near \"tabel\": syntax error"},
        {"existing table", [&] { db_->exec("create table t (b);", nullptr, 0); },
         "table t already exists"},
        {"too many values", [&] { db_->exec("insert into t values (?);", two, 2); },
         "the statement takes 1 values, 2 given"},
        {"values without parameters", [&] { db_->exec("delete from t;", one, 1); },
         "the statement takes 0 values, 1 given"},
        {"a second statement", [&] { db_->exec("delete from t; drop table t;", nullptr, 0); },
         "only one statement may run at a time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing the text also catches calls that throw nothing, since those yield "(nothing
        // thrown)".
        EXPECT_EQ(thrown_text(c.call), c.message);
    }
    EXPECT_TRUE(db_->table_exists("t"));  // the refused second statement did not run
}

TEST_F(data_plugin_test, every_reference_works_on_the_one_database) {
    db_->exec("create table proxy(proxy_host char(23));", nullptr, 0);
    object_holder<isqlite3_db> other;
    // A second reference from the same root reaches the database that db_ opened.
    ASSERT_TRUE(root_->query_interface(other.receive(), "isqlite3_db"));
    EXPECT_TRUE(other->table_exists("proxy"));
    db_.reset();  // releasing a reference keeps the database open
    EXPECT_TRUE(other->table_exists("proxy"));
}

TEST_F(data_plugin_test, a_file_that_is_not_a_database_does_not_open) {
    const std::filesystem::path junk = dir_ / "junk.db";
    // 4096 bytes of 'x' do not make a valid SQLite database file, so open must refuse it.
    std::ofstream(junk) << std::string(4096, 'x');
    EXPECT_FALSE(db_->open(junk.c_str()));
    // After the failed open, no database is open at all, not even the one SetUp opened.
    EXPECT_EQ(thrown_text([&] { db_->table_exists("proxy"); }), "no database is open");
    // A path under a folder that does not exist cannot be opened or created, so open fails.
    EXPECT_FALSE(db_->open((dir_ / "missing" / "qrx.db").c_str()));
    // Reopening the real file works after both failures.
    EXPECT_TRUE(db_->open(db_path().c_str()));
}

}  // namespace
