// The login dialog's local settings database, through the real database plug-in that the
// shipped "modules.xml" loads: what the operations read and write, checked in memory and in
// the file, and how they fail.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/login/login_dlg.h"
#include "qrx_client/login/protected_password.h"
#include "qrx_client/net/txn/server_address.h"
#include "tests/frame/frame_test_support.h"

namespace {

using frame_test::message_text;
using frame_test::run_answering;
using frame_test::shown_box;

// 澜石银行禾悦宝交易主站 and 行情 in GBK, as the client holds them.
const std::string trade_name_gbk =
    "\xC0\xBD\xCA\xAF\xD2\xF8\xD0\xD0\xBA\xCC\xD4\xC3\xB1\xA6\xBD\xBB\xD2\xD7\xD6\xF7\xD5\xBE";
const std::string quote_words_gbk = "\xD0\xD0\xC7\xE9";
// "é" and "ü" (two bytes in UTF-8) in GBK.
const std::string two_byte_gbk = "caf\xA8\xA6-m\xA8\xB9nchen";

// The database file as another program sees it.
class raw_file {
public:
    // The parent folder is created first because the database file is placed inside it. A failed
    // open is a non-fatal failure, so the test goes on.
    explicit raw_file(const std::filesystem::path& path) {
        create_private_directories(path.parent_path());
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    // Closing here releases the connection and any lock. The tests scope raw_file in a block so it
    // is closed before the dialog opens the file.
    ~raw_file() { sqlite3_close(db_); }
    raw_file(const raw_file&) = delete;
    raw_file& operator=(const raw_file&) = delete;

    // One call may run several statements separated by semicolons. A failure reports the SQL and
    // SQLite's message without ending the test.
    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        // Freeing is done unconditionally because sqlite3_free does nothing with a null pointer.
        sqlite3_free(error);
    }
    // Every row of a select, each column as text ("NULL" for NULL), joined by ",".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        // If preparing failed, stmt stays null, no row is read and the result is empty.
        // sqlite3_finalize accepts a null statement.
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                // Empty text columns give nothing between the commas. A default proxy row of empty
                // host, port 0, empty user, empty password and type 0 reads as ",0,,,0".
                row += (i == 0 ? "" : ",") + std::string(text != nullptr ? text : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

class LocalDb : public ::testing::Test {
protected:
    // Plug-ins are loaded once for all tests.
    void SetUp() override {
        frame_test::load_plugins_once();
        // The proxy settings and server address are seeded with marker values. A test can then
        // tell which fields a load overwrote and which it left alone.
        get_cfg_mgr().update([](cfg_values& v) {
            v.proxy_host = "stale";
            v.proxy_port = 1;
            v.proxy_user = "stale";
            v.proxy_password = "stale";
            v.proxy_type = 9;
        });
        set_server_address(server_address{"n", "h", "1", "n", "h", "1"});
    }

    // Runs one operation as the dialog's thread would, answering every box with OK.
    bool run(const std::function<bool()>& operation, std::vector<shown_box>* boxes = nullptr) {
        bool result = false;
        const std::vector<shown_box> shown = run_answering([&] { result = operation(); });
        if (boxes != nullptr) {
            *boxes = shown;
        } else {
            // The streamed text is evaluated only when the check fails, that is when at least one
            // box was shown, so front() always has an element.
            EXPECT_TRUE(shown.empty()) << shown.front().text;
        }
        return result;
    }

    // The dialog's start: open, servers, users.
    void start(CLoginDlg& dlg) {
        // This is the dialog's order: the database is opened before the network settings and the
        // users are read from it.
        ASSERT_TRUE(run([&] { return dlg.open_local_db(); }));
        ASSERT_TRUE(run([&] { return dlg.load_net_settings(); }));
        ASSERT_TRUE(run([&] { return dlg.load_users(); }));
    }

    frame_test::user_folders folders_;
};

TEST_F(LocalDb, AFreshInstallHoldsTheDefaultProxyRowTheDefaultServersAndNoUser) {
    CLoginDlg dlg;
    start(dlg);
    const auto settings = get_cfg_mgr().values();
    EXPECT_EQ(settings->proxy_type, 0);
    const server_address servers = get_server_address();
    const server_address defaults = default_server_address();
    EXPECT_EQ(servers.trade_name, trade_name_gbk);
    EXPECT_EQ(servers.trade_host, defaults.trade_host);
    EXPECT_EQ(servers.trade_port, defaults.trade_port);
    EXPECT_EQ(servers.quote_name, defaults.quote_name);
    EXPECT_EQ(servers.quote_host, defaults.quote_host);
    EXPECT_TRUE(dlg.remembered_users.empty());

    // In the user's data folder: the proxy table with its default row, nothing else written.
    raw_file file(folders_.database());
    // The default row is an empty host, port 0, empty user, empty password and type 0.
    EXPECT_EQ(file.rows("select * from proxy;"), std::vector<std::string>{",0,,,0"});
    // No netsetting or usersinfo table is written while nothing has been saved.
    EXPECT_EQ(file.rows("select name from sqlite_master where type = 'table';"),
              std::vector<std::string>{"proxy"});
}

TEST_F(LocalDb, AProxyRowOfKindTwoAndPort1080ReadsAsSocks5OnPort1080) {
    {
        raw_file file(folders_.database());
        // The columns are char, so '1080' and '2' are stored as text. The load turns them into the
        // integers 1080 and 2.
        file.exec(
            "create table proxy(proxy_host char(23),proxy_port char(10),proxy_user char(50),"
            "proxy_pwd char(50),proxy_type char(10));"
            "insert into proxy values ('10.1.2.3', '1080', 'alice', '', '2');");
    }
    CLoginDlg dlg;
    start(dlg);
    const auto settings = get_cfg_mgr().values();
    EXPECT_EQ(settings->proxy_type, 2);
    EXPECT_EQ(settings->proxy_port, 1080);
    EXPECT_EQ(settings->proxy_host, "10.1.2.3");
    EXPECT_EQ(settings->proxy_user, "alice");
    EXPECT_EQ(settings->proxy_password, "");
}

TEST_F(LocalDb, AnEmptyProxyTableMeansNoProxyAndAnEmptyNetsettingTheDefaultServers) {
    {
        raw_file file(folders_.database());
        // Both tables exist but hold no rows.
        file.exec(
            "create table proxy(proxy_host char(23),proxy_port char(10),proxy_user char(50),"
            "proxy_pwd char(50),proxy_type char(10));"
            "create table netsetting ( tradename char(60),tradeip char(25),tradeport char(10),"
            "pricename char(60),priceip char(25),priceport char(10));");
    }
    CLoginDlg dlg;
    start(dlg);
    EXPECT_EQ(get_cfg_mgr().values()->proxy_type, 0);
    EXPECT_EQ(get_cfg_mgr().values()->proxy_host, "stale");  // the others stay as they were
    EXPECT_EQ(get_server_address().trade_name, trade_name_gbk);
    raw_file file(folders_.database());
    // Unlike a fresh install, an existing empty table gets no default row.
    EXPECT_TRUE(file.rows("select * from netsetting;").empty());
    EXPECT_TRUE(file.rows("select * from proxy;").empty());
}

TEST_F(LocalDb, ANullLogintypeReadsAsOneAndADuplicateIdxKeepsTheFirstRow) {
    {
        raw_file file(folders_.database());
        // The rows go in out of idx order. The load still puts idx 0 first, reads NULL as "1" and
        // keeps remember 8 as stored. Of the two idx 1 rows, only the first inserted ('8002')
        // survives, so '8003' is dropped.
        file.exec(
            "create table usersinfo ( idx integer,username char(25),userpwd char(25),"
            "usercommpwd char(25),remember integer,logintype char(25));"
            "insert into usersinfo values (1, '8002', '', '', 0, '2');"
            "insert into usersinfo values (0, '8001', '', '', 8, NULL);"
            "insert into usersinfo values (1, '8003', '', '', 1, '1');");
    }
    CLoginDlg dlg;
    start(dlg);
    ASSERT_EQ(dlg.remembered_users.size(), 2u);
    EXPECT_EQ(dlg.remembered_users[0].username, "8001");
    EXPECT_EQ(dlg.remembered_users[0].logintype, "1");
    EXPECT_EQ(dlg.remembered_users[0].remember, 8);
    EXPECT_EQ(dlg.remembered_users[1].username, "8002");
    EXPECT_EQ(dlg.remembered_users[1].logintype, "2");
}

TEST_F(LocalDb, ASecondLoginGivesIdxZeroAndOneWithEmptyPasswordColumns) {
    {
        CLoginDlg first;
        start(first);
        // remembered_users is keyed by idx; only idx 0 is filled for the first save.
        first.remembered_users[0] = {"8001", "", "", 1, "1"};
        EXPECT_TRUE(run([&] { return first.save_users(); }));
    }
    CLoginDlg second;
    start(second);
    ASSERT_EQ(second.remembered_users.size(), 1u);
    // The new customer number becomes idx 0 and the earlier one moves to 1; whatever the
    // records hold, no password is written.
    login_user_record earlier = second.remembered_users[0];
    earlier.userpwd = "secret1";
    second.remembered_users = {{0, {"8002", "secret2", "654321", 0, "2"}}, {1, earlier}};
    EXPECT_TRUE(run([&] { return second.save_users(); }));

    raw_file file(folders_.database());
    // Rows are ordered by idx. Both password columns are empty although "secret2" and "654321"
    // were set.
    EXPECT_EQ(file.rows("select * from usersinfo order by idx;"),
              (std::vector<std::string>{"0,8002,,,0,2", "1,8001,,,1,1"}));
    // The search covers the raw bytes of the whole file, not just the visible rows.
    EXPECT_EQ(read_file(folders_.database()).find("secret"), std::string::npos);

    CLoginDlg third;
    start(third);
    ASSERT_EQ(third.remembered_users.size(), 2u);
    EXPECT_EQ(third.remembered_users[0].username, "8002");
    EXPECT_EQ(third.remembered_users[0].userpwd, "");
    EXPECT_EQ(third.remembered_users[1].username, "8001");
}

TEST_F(LocalDb, CjkTwoByteAndFourByteTextsRoundTrip) {
    CLoginDlg dlg;
    start(dlg);
    // The fields mix the GBK texts with a plain host and ports, so every column makes the round
    // trip.
    const server_address typed{trade_name_gbk, two_byte_gbk,
                               "443",          quote_words_gbk + " " + two_byte_gbk,
                               "q.example",    "8443"};
    set_server_address(typed);
    EXPECT_TRUE(run([&] { return dlg.save_net_settings(); }));
    // The address is cleared so that the load that follows must supply every field itself.
    set_server_address(server_address{});
    EXPECT_TRUE(run([&] { return dlg.load_net_settings(); }));
    const server_address read = get_server_address();
    EXPECT_EQ(read.trade_name, typed.trade_name);
    EXPECT_EQ(read.trade_host, typed.trade_host);
    EXPECT_EQ(read.quote_name, typed.quote_name);
    EXPECT_EQ(read.quote_port, "8443");

    // The file holds UTF-8. A character GBK lacks (four bytes in UTF-8, written by another
    // program) reads as one "?" and leaves its neighbours whole.
    raw_file file(folders_.database());
    EXPECT_EQ(file.rows("select tradeip from netsetting;"),
              std::vector<std::string>{reinterpret_cast<const char*>(u8"café-münchen")});
    // A second connection writes characters outside GBK straight into the UTF-8 columns.
    file.exec(reinterpret_cast<const char*>(
        u8"update netsetting set pricename = '行\U0001F600é情', priceip = 'a\U00020000b';"));
    EXPECT_TRUE(run([&] { return dlg.load_net_settings(); }));
    EXPECT_EQ(get_server_address().quote_name, "\xD0\xD0?\xA8\xA6\xC7\xE9");
    EXPECT_EQ(get_server_address().quote_host, "a?b");
}

TEST_F(LocalDb, AfterASaveAnOldClearPasswordIsNoLongerInTheFile) {
    {
        raw_file file(folders_.database());
        file.exec(
            "create table proxy(proxy_host char(23),proxy_port char(10),proxy_user char(50),"
            "proxy_pwd char(50),proxy_type char(10));"
            "insert into proxy values ('10.0.0.1', '8080', 'u', 'OldClearPw-7', '1');");
    }
    CLoginDlg dlg;
    start(dlg);
    // The old clear value is accepted on reading, before any save.
    EXPECT_EQ(get_cfg_mgr().values()->proxy_password, "OldClearPw-7");  // read and used

    EXPECT_TRUE(run([&] { return dlg.save_proxy_settings(); }));
    EXPECT_EQ(read_file(folders_.database()).find("OldClearPw-7"), std::string::npos);
    {
        raw_file file(folders_.database());
        // After the save the row holds a protected form that unprotect_proxy_password turns back
        // into the old password.
        const std::vector<std::string> rows = file.rows("select proxy_pwd from proxy;");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NE(rows[0], "OldClearPw-7");
        EXPECT_EQ(unprotect_proxy_password(rows[0]), "OldClearPw-7");
    }
    // The next start reads the protected value back.
    get_cfg_mgr().update([](cfg_values& v) { v.proxy_password.clear(); });
    CLoginDlg next;
    start(next);
    EXPECT_EQ(get_cfg_mgr().values()->proxy_password, "OldClearPw-7");
    EXPECT_EQ(get_cfg_mgr().values()->proxy_type, 1);
}

TEST_F(LocalDb, ACustomerNumberWithAQuoteIsStoredAsTyped) {
    CLoginDlg dlg;
    start(dlg);
    // The number holds both quote kinds and SQL-like text.
    const std::string typed = "80'01\"); drop table usersinfo; --";
    dlg.remembered_users[0] = {typed, "", "", 1, "1"};
    EXPECT_TRUE(run([&] { return dlg.save_users(); }));
    raw_file file(folders_.database());
    // The row is stored exactly as typed and the table is still there, so the value went in as
    // data, not as SQL.
    EXPECT_EQ(file.rows("select username from usersinfo;"), std::vector<std::string>{typed});
}

TEST_F(LocalDb, AnUnopenableDatabaseGives0002) {
    // A folder stands where the database file belongs, so opening it fails.
    create_private_directories(folders_.database());  // a folder where the file goes
    CLoginDlg dlg;
    std::vector<shown_box> boxes;
    EXPECT_FALSE(run([&] { return dlg.open_local_db(); }, &boxes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message_text("0002"));
    // The box offers a single OK button.
    EXPECT_EQ(boxes[0].buttons, "确定");
}

// A data folder that others may write to is refused: the box says only that the data could not
// be set up, and standard error names the folder, says why and gives the command that fixes it.
TEST_F(LocalDb, ARefusedDataFolderGives0002AndSaysWhyAndTheFixOnStandardError) {
    const std::string folder = folders_.data_folder().string();
    create_private_directories(folder);
    // Mode 0775 leaves the folder writable by its group.
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    CLoginDlg dlg;
    std::vector<shown_box> boxes;
    testing::internal::CaptureStderr();
    // Standard error is captured around the open only, so the checks below see only what the
    // refusal wrote.
    EXPECT_FALSE(run([&] { return dlg.open_local_db(); }, &boxes));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message_text("0002"));
    EXPECT_NE(said.find(folder + " is open to other users (mode 0775)"), std::string::npos) << said;
    EXPECT_NE(said.find("chmod go-w '" + folder + "'"), std::string::npos) << said;
    // The refusal happens before any database file is made.
    EXPECT_FALSE(std::filesystem::exists(folders_.database()));
}

TEST_F(LocalDb, ADatabaseExceptionGives2401WithItsTextAndLeavesTheRowsAsTheyWere) {
    CLoginDlg dlg;
    start(dlg);
    dlg.remembered_users[0] = {"8001", "", "", 1, "1"};
    ASSERT_TRUE(run([&] { return dlg.save_users(); }));
    {
        raw_file file(folders_.database());
        // The trigger aborts every insert into usersinfo with its own message, while deletes and
        // updates still work.
        file.exec(
            "create trigger refuse before insert on usersinfo "
            "begin select raise(abort, 'injected failure'); end;");
    }
    dlg.remembered_users = {{0, {"8002", "", "", 1, "1"}}, {1, {"8001", "", "", 1, "1"}}};
    std::vector<shown_box> boxes;
    EXPECT_FALSE(run([&] { return dlg.save_users(); }, &boxes));
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is the 2401 message with SQLite's error text appended.
    EXPECT_EQ(boxes[0].text, message_text("2401", "injected failure"));

    raw_file file(folders_.database());
    // Only the row from the earlier save remains, so nothing of the failed save was kept.
    EXPECT_EQ(file.rows("select username from usersinfo;"), std::vector<std::string>{"8001"});
    // The failed transaction was ended: the next save goes through.
    file.exec("drop trigger refuse;");
    // This save succeeding shows the dialog's connection is not left inside the aborted
    // transaction.
    EXPECT_TRUE(run([&] { return dlg.save_users(); }));
    EXPECT_EQ(file.rows("select username from usersinfo order by idx;"),
              (std::vector<std::string>{"8002", "8001"}));
}

TEST_F(LocalDb, AFailingLoadShows2401AndStillSucceeds) {
    CLoginDlg dlg;
    start(dlg);
    dlg.remembered_users[0] = {"8001", "", "", 1, "1"};
    ASSERT_TRUE(run([&] { return dlg.save_users(); }));
    set_server_address(server_address{"n", "h", "1", "n", "h", "1"});
    dlg.remembered_users.clear();

    // Another program holds the file locked: every select fails.
    raw_file file(folders_.database());
    // An exclusive transaction on another connection makes the dialog's reads fail with "database
    // is locked".
    file.exec("begin exclusive;");
    for (const auto& load : std::vector<std::function<bool()>>{
             [&] { return dlg.load_net_settings(); }, [&] { return dlg.load_users(); }}) {
        std::vector<shown_box> boxes;
        // Each load returns true even though it shows a 2401 box.
        EXPECT_TRUE(run(load, &boxes));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, message_text("2401", "database is locked"));
    }
    // The lock is released before the checks and before the file is closed.
    file.exec("rollback;");
    // A failed load leaves the in-memory address and user list exactly as they were before it.
    EXPECT_EQ(get_server_address().trade_name, "n");  // left as it was
    EXPECT_TRUE(dlg.remembered_users.empty());
}

}  // namespace
