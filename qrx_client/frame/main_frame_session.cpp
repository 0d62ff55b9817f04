// CMainFrame: the start of a session, the session check, the logout, the fund records and the
// local tables.

#include <exception>
#include <thread>
#include <utility>

#include <json/value.h>

#include "platform/kits/html_drawer.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/module_path.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/session_views.h"
#include "qrx_client/net/push/price_handle.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/session/account_funds_refresh.h"
#include "qrx_client/session/session_tables.h"
#include "qrx_client/session/sqlite_holders.h"
#include "qrx_client/session/window_messages.h"

using namespace vex::tt;

namespace {

// Read fresh from the session account info on each call, not cached.
std::string customer_no() { return get_session_account_info().customer_no; }

}  // namespace

// Off the user-interface thread, the work runs inline. On that thread, it runs on a new thread
// that join_serving waits for, and an exception it throws is caught there and rethrown here on the
// caller's thread. The lambda holds `work` and `failure` by reference, which holds only because
// the join finishes before this frame returns.
void CMainFrame::run_serving(const std::function<void()>& work) {
    if (!ui::is_ui_thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    ui::join_serving(worker);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// ---- start-up ----

void CMainFrame::start_trading_session() {
    // The lifecycle hears of the start before the check, so a session-ending text that arrives
    // during the check finds a started session.
    lifecycle_.on(session_event::session_started);
    switch (check_session_outcome()) {
        case session_check::accepted: break;
        case session_check::failed: PostMessage(WM_RELOGIN); return;
        // The session-ending text is on its way to the frame, which restarts the client.
        case session_check::ended: return;
    }
    const server_address servers = get_server_address();
    // The push starts before the tables load. The parser starts only after them, so the texts it
    // received meanwhile reach the loaded stores.
    push_->set_server(servers.quote_host, servers.quote_port);
    push_->start();
    // Texts the push hands over meanwhile wait in the parser's queue: the table load would
    // replace the stores of products they added. A table that failed to load (a database
    // error is shown) leaves the stores it made, and the session goes on with them: only a
    // client without its database module closes here.
    if (!load_stock_table() && !is_logged_in()) {
        // Only a failed load with no login stops here. A failed load while logged in goes on with
        // whatever stores were made.
        return;
    }
    load_setting_table();
    parser_->start();

    const auto calls = get_session_views().calls();
    // The split child is optional and is created only when the session views supply the call.
    if (calls->create_split_child) {
        calls->create_split_child(*this);
    }
    m_wndStatusBar.SetPaneText(3, "上次登录时间：" + get_session_account_info().last_login_time);
    if (CBottomView* bottom = g_bottom_view) {
        bottom->add_log(1, (customer_no() + "登录成功").c_str());
    }
    notice_poller_->start(true);
    if (CAccountView* accounts = g_account_view) {
        accounts->rebuild_panels((get_app_dir() + "pic/title.png").c_str());
    }
}

// Only accepted counts: both a failed check and an ended session give false.
bool CMainFrame::check_session() { return check_session_outcome() == session_check::accepted; }

// The outcome starts as failed, so a check that throws no result reports failure. The message box
// shows here, after run_serving returns, so it appears on the calling thread and not on the
// worker.
CMainFrame::session_check CMainFrame::check_session_outcome() {
    std::string message;
    session_check outcome = session_check::failed;
    run_serving([&] { outcome = run_session_check(message); });
    if (!message.empty()) {
        show_message({this, message, ui::MB_ICONINFORMATION});
    }
    return outcome;
}

CMainFrame::session_check CMainFrame::run_session_check(std::string& message) {
    core_txn_sender& sender = get_core_txn_sender();
    const auto failed = [&message](const std::string& why) {
        // Example: a send failure with reason R gives catalogue text 0118, then R escaped for
        // HTML, then the ask to log in again.
        message = get_error_message().GetText("0118", true) + ui::html_escape(why) + "，请重新登录";
        return session_check::failed;
    };
    Json::Value reply;
    if (!sender.get_session(customer_no(), reply)) {
        return failed(sender.get_last_txn_error().text);
    }
    std::string refusal;
    if (!check_reply(reply, refusal)) {
        std::string kind;
        json_member_text(reply, "jsontype", kind);
        // These two reply kinds end the session: the refusal goes to the frame as a session error
        // and no message is set here.
        if (kind == "9999" || kind == "9998") {
            post_session_error(refusal);
            return session_check::ended;
        }
        // A session without its products and limits cannot trade: a refusal fails the check.
        message = ui::html_escape(refusal);
        return session_check::failed;
    }
    std::string codes;
    if (!json_member_text(reply, "sessioncplb", codes)) {
        return failed(REPLY_UNREADABLE_TEXT);
    }
    cfg_mgr& settings = get_cfg_mgr();
    // prepare_update comes before the three loads. The two objects are written back to styled JSON
    // text for their loaders, and either loader failing fails the check.
    settings.prepare_update();
    settings.load_product_codes(codes);
    if (!settings.load_product_table(reply["sessionPoint"].toStyledString()) ||
        !settings.load_system_params(reply["sessionParameter"].toStyledString())) {
        return failed(REPLY_UNREADABLE_TEXT);
    }
    return session_check::accepted;
}

// ---- funds ----

void CMainFrame::refresh_account_funds() {
    ::refresh_account_funds(
        [](Json::Value& reply) { return get_core_txn_sender().query_account_info(reply); },
        get_session_account_info().funds);
    // The panels refresh after the funds refresh, whatever that returned.
    if (CAccountView* accounts = g_account_view) {
        accounts->refresh_panels();
    }
}

// ---- products ----

vex::mkst::istock_mgr* CMainFrame::find_stock(const char* code) const {
    // Any exception from the map counts as no record, so callers see a missing product rather than
    // an exception.
    try {
        return stock_map_.find(code);
    } catch (...) {
        return nullptr;
    }
}

bool CMainFrame::get_stock_list(std::vector<vex::mkst::istock_mgr*>& out) const {
    try {
        out = stock_map_.listed_by_showorder();
        return true;
    } catch (...) {
        // On failure the list is emptied, so callers never get a partial list.
        out.clear();
        return false;
    }
}

// ---- the local tables ----

bool CMainFrame::run_tables(const char* function, bool fallback,
                            const std::function<bool(isqlite3_db&)>& work) {
    // Returns false with no call to `work` when the local database module cannot be acquired. The
    // loads pass true as fallback and the saves pass false.
    sqlite_db_holder db;
    if (!acquire_local_db(db)) {
        return false;
    }
    return run_on_local_db(*db.get(), function, fallback, this, work);
}

bool CMainFrame::load_stock_table() {
    sqlite_db_holder probe;
    // A missing database module is shown, marked as handed over so the close asks nothing and does
    // not log out, and the close is posted to run after this handler.
    if (!acquire_local_db(probe)) {
        show_message({this, "程序不完整，请重新安装！", ui::MB_ICONINFORMATION});
        // The client cannot run: it closes without asking or logging out.
        lifecycle_.on(session_event::handed_over);
        PostMessage(ui::WM_CLOSE);
        return false;
    }
    // The options' factory is used when it is set; otherwise the host's default factory makes the
    // records.
    const market_data_factory create =
        options_.create_market_data ? options_.create_market_data : host_market_data_factory();
    const std::string account = customer_no();
    return run_tables("CMainFrame::load_stock_table", true, [&](isqlite3_db& db) {
        return ::load_stock_table(db, account, stock_map_, create, get_cfg_mgr());
    });
}

bool CMainFrame::load_db_data() {
    // Without a login it returns false and never touches the database. A missing module is only
    // logged here, not shown.
    if (!is_logged_in()) {
        return false;
    }
    sqlite_db_holder probe;
    if (!acquire_local_db(probe)) {
        log_write(get_logger(), LOG_LEVEL_DB_ERROR, __FILE__, __LINE__,
                  "CMainFrame::load_db_data(), %s", "数据库模块无法加载");
        return false;
    }
    const std::string account = customer_no();
    return run_tables("CMainFrame::load_db_data", false,
                      [&](isqlite3_db& db) { return save_stock_table(db, account, stock_map_); });
}

bool CMainFrame::load_setting_table() {
    const std::string account = customer_no();
    return run_tables("CMainFrame::load_setting_table", true, [&](isqlite3_db& db) {
        return ::load_setting_table(db, account, get_cfg_mgr());
    });
}

bool CMainFrame::save_setting_table() {
    const std::string account = customer_no();
    return run_tables("CMainFrame::save_setting_table", false, [&](isqlite3_db& db) {
        return ::save_setting_table(db, account, get_cfg_mgr());
    });
}
