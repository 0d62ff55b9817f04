// CLoginDlg's local settings database: the "proxy", "netsetting" and "usersinfo" tables.

#include <QtGlobal>
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/folders.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/login/login_dlg.h"
#include "qrx_client/login/protected_password.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/session/sqlite_holders.h"

namespace {

using vex::tt::isqlite3_db;

// Each table is created only when it is missing, through create_when_missing or the proxy check in
// open_local_db, so these layouts never alter a table that already exists.
constexpr const char* kCreateUsers =
    "create table usersinfo ( idx integer,username char(25),userpwd char(25),"
    "usercommpwd char(25),remember integer,logintype char(25));";
constexpr const char* kCreateNetSetting =
    "create table netsetting ( tradename char(60),tradeip char(25),tradeport char(10),"
    "pricename char(60),priceip char(25),priceport char(10));";
constexpr const char* kCreateProxy =
    "create table proxy(proxy_host char(23),proxy_port char(10),proxy_user char(50),"
    "proxy_pwd char(50),proxy_type char(10));";

// Each statement has one placeholder per column, in the order the table is created. Each
// row_values handed to exec_bound must give that many texts: six for usersinfo and netsetting,
// five for proxy.
constexpr const char* kInsertUser =
    "insert into usersinfo (idx,username,userpwd,usercommpwd,remember,logintype) "
    "values (?,?,?,?,?,?);";
constexpr const char* kInsertNetSetting =
    "insert into netsetting (tradename,tradeip,tradeport,pricename,priceip,priceport) "
    "values (?,?,?,?,?,?);";
constexpr const char* kInsertProxy =
    "insert into proxy (proxy_host,proxy_port,proxy_user,proxy_pwd,proxy_type) "
    "values (?,?,?,?,?);";

// Replaces every row of `table` by `rows` in one transaction; true when it was committed.
bool replace_rows(isqlite3_db& db, const char* table, const char* create, const char* insert,
                  const std::vector<row_values>& rows) {
    // Creating the table first lets a save run on a database that never held it. The delete below
    // then finds an empty table instead of failing.
    create_when_missing(db, table, create);
    // The delete and every insert run inside one transaction. The result is whatever
    // in_transaction reports for that transaction.
    return in_transaction(db, [&] {
        // Every old row goes, so a table holds only what the last save wrote: one row for
        // netsetting and proxy, and one per remembered user.
        db.exec((std::string("delete from ") + table + ";").c_str(), nullptr, 0);
        for (const row_values& row : rows) {
            exec_bound(db, insert, row);
        }
    });
}

// Writes at the database-error level, naming the CLoginDlg operation and the failure text, e.g.
// "CLoginDlg::save_proxy_settings(), …".
void log_database_failure(const char* operation, const char* what) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_DB_ERROR, __FILE__, __LINE__,
                       "CLoginDlg::%s(), %s", operation, what);
}

}  // namespace

// Returns false without running `work` when no database holder can be had, and shows no message
// here. Otherwise it passes the operation as "CLoginDlg::" + operation, the `failed` flag and this
// dialog to run_on_local_db, and returns what that gives. The loads and open_local_db pass true;
// the saves pass false.
bool CLoginDlg::run_database(const char* operation, bool failed,
                             const std::function<bool(isqlite3_db&)>& work) {
    sqlite_db_holder db;
    if (!acquire_local_db(db)) {
        return false;
    }
    const std::string function = std::string("CLoginDlg::") + operation;
    return run_on_local_db(*db.get(), function.c_str(), failed, this, work);
}

// Opens the data folder's database and moves the stored proxy settings into the configuration. It
// shows message "0001" when no holder can be had, and "0002" when the path cannot be built or the
// open fails.
bool CLoginDlg::open_local_db() {
    const auto show_info = [this](const char* code) {
        show_message({this, get_error_message().GetText(code, true), ui::MB_ICONINFORMATION});
    };
    sqlite_db_holder db;
    if (!acquire_local_db(db)) {
        show_info("0001");
        return false;
    }
    std::string path;
    try {
        // platform::data_folder reports failure by throwing std::system_error. The catch leaves
        // `path` empty, and the check below turns that into message "0002".
        path = platform::data_folder() + "qrx.db";
    } catch (const std::system_error& e) {
        // The box says only that the data could not be set up, and the log may live in the
        // very folder refused: the reason, and what fixes it, go to standard error too.
        qCritical("The data folder could not be opened: %s", e.what());
        log_database_failure("open_local_db", e.what());
    }
    if (path.empty() || !db->open(path.c_str())) {
        show_info("0002");
        return false;
    }
    // On a database that has no proxy table yet, the table is created with one default row: empty
    // host, port "0", no user, no password and type "0". The configured proxy type is set to 0.
    return run_database("open_local_db", true, [](isqlite3_db& opened) {
        if (!opened.table_exists("proxy")) {
            opened.exec(kCreateProxy, nullptr, 0);
            exec_bound(opened, kInsertProxy, {"", "0", "", "", "0"});
            get_cfg_mgr().update([](cfg_values& v) { v.proxy_type = 0; });
            return true;
        }
        sqlite_result_holder rows;
        opened.query("select * from proxy;", nullptr, 0, rows.receive());
        // The table exists but holds no rows: only proxy_type is reset to 0, and the other proxy
        // values in the configuration stay as they were.
        if (rows.row_count() == 0) {
            get_cfg_mgr().update([](cfg_values& v) { v.proxy_type = 0; });
            return true;
        }
        // Only the first row is read. std::atoi gives 0 for a port or type text that does not
        // start with digits.
        rows.seek(0);
        get_cfg_mgr().update([&rows](cfg_values& v) {
            v.proxy_host = rows.get_text("proxy_host", "");
            v.proxy_port = std::atoi(rows.get_text("proxy_port", "").c_str());
            v.proxy_user = rows.get_text("proxy_user", "");
            // Text written before the password was sealed comes back unchanged from
            // unprotect_proxy_password, so older databases still load.
            v.proxy_password = unprotect_proxy_password(rows.get_text("proxy_pwd", ""));
            v.proxy_type = std::atoi(rows.get_text("proxy_type", "").c_str());
        });
        return true;
    });
}

bool CLoginDlg::load_net_settings() {
    // When the table is missing, `rows` stays empty, so a missing table and an empty one both fall
    // back to default_server_address.
    return run_database("load_net_settings", true, [](isqlite3_db& db) {
        sqlite_result_holder rows;
        if (db.table_exists("netsetting")) {
            db.query("select * from netsetting;", nullptr, 0, rows.receive());
        }
        if (rows.row_count() == 0) {
            set_server_address(default_server_address());
            return true;
        }
        // Only the first row counts. The "price" columns hold the quote server's name, host and
        // port.
        rows.seek(0);
        server_address address;
        address.trade_name = rows.get_text("tradename", "");
        address.trade_host = rows.get_text("tradeip", "");
        address.trade_port = rows.get_text("tradeport", "");
        address.quote_name = rows.get_text("pricename", "");
        address.quote_host = rows.get_text("priceip", "");
        address.quote_port = rows.get_text("priceport", "");
        set_server_address(address);
        return true;
    });
}

bool CLoginDlg::load_users() {
    // No usersinfo table means nobody was remembered yet. That is a success and leaves
    // remembered_users as it was.
    return run_database("load_users", true, [this](isqlite3_db& db) {
        if (!db.table_exists("usersinfo")) {
            return true;
        }
        sqlite_result_holder rows;
        db.query("select * from usersinfo;", nullptr, 0, rows.receive());
        for (int i = 0; i < rows.row_count(); ++i) {
            rows.seek(i);
            login_user_record record;
            // The stored idx is the map key. emplace keeps an entry already held under the same
            // idx, so a duplicate idx keeps the first row read. The second get_text argument is
            // the fallback, "1" for logintype.
            const int idx = rows.get_int("idx", 0);
            record.username = rows.get_text("username", "");
            record.userpwd = rows.get_text("userpwd", "");
            record.usercommpwd = rows.get_text("usercommpwd", "");
            record.remember = rows.get_int("remember", 0);
            record.logintype = rows.get_text("logintype", "1");
            remembered_users.emplace(idx, std::move(record));
        }
        return true;
    });
}

// Rows follow remembered_users' key order. Each idx is written as decimal text, which load_users
// reads back with get_int.
bool CLoginDlg::save_users() {
    std::vector<row_values> rows;
    for (const auto& [idx, user] : remembered_users) {
        // The password columns stay empty: no password is ever remembered.
        rows.push_back({std::to_string(idx), user.username, "", "", std::to_string(user.remember),
                        user.logintype});
    }
    // `rows` is captured by reference; it lives until run_database has returned.
    return run_database("save_users", false, [&rows](isqlite3_db& db) {
        return replace_rows(db, "usersinfo", kCreateUsers, kInsertUser, rows);
    });
}

bool CLoginDlg::save_net_settings() {
    // A snapshot of the address, so the saved row is consistent even if the address changes while
    // the save runs.
    const server_address a = get_server_address();
    const std::vector<row_values> rows = {
        {a.trade_name, a.trade_host, a.trade_port, a.quote_name, a.quote_host, a.quote_port}};
    return run_database("save_net_settings", false, [&rows](isqlite3_db& db) {
        return replace_rows(db, "netsetting", kCreateNetSetting, kInsertNetSetting, rows);
    });
}

bool CLoginDlg::save_proxy_settings() {
    // The password is sealed before anything touches the database, so a sealing failure returns
    // false with the table untouched.
    const auto settings = get_cfg_mgr().values();
    const std::optional<std::string> password = protect_proxy_password(settings->proxy_password);
    if (!password) {
        // Never written in the clear: the row keeps what it held.
        log_database_failure("save_proxy_settings", "the proxy password could not be protected");
        return false;
    }
    // Port and type are written as decimal text, which open_local_db reads back with std::atoi.
    const std::vector<row_values> rows = {
        {settings->proxy_host, std::to_string(settings->proxy_port), settings->proxy_user,
         *password, std::to_string(settings->proxy_type)}};
    return run_database("save_proxy_settings", false, [&rows](isqlite3_db& db) {
        return replace_rows(db, "proxy", kCreateProxy, kInsertProxy, rows);
    });
}
