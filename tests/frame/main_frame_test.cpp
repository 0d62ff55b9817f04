// The main frame against the test server: the start of a session (settings, tables, lamps,
// first poll), the session check's failures and the restart, a newer trading date, the close
// and its question, the commands' gates and the order dialogs' presets through a test double,
// the close-all questions, and the frame's end while quotes stream. Message boxes are answered
// as they show; the restart goes to a starter that records it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/core/string_table.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/dlg_modify_pwd.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/select_bottom_tab.h"
#include "qrx_client/frame/session_views.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/session/session_tables.h"
#include "qrx_client/session/sqlite_holders.h"
#include "qrx_client/session/window_messages.h"
#include "tests/frame/box_answerer.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/frame/frame_session.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tools/testserver/quote_push.h"

namespace {

using qrx::testserver::fault;
using qrx::testserver::fault_kind;

std::string boxed(const std::string& s) { return wrap_message_text(s); }

// The order dialogs and queries, as a test double.
class recording_dialogs : public frame_dialogs {
public:
    class instant : public instant_open_dialog {
    public:
        explicit instant(recording_dialogs& owner) : owner_(owner) {}
        std::string get_product() override { return owner_.instant_presets.products.front(); }
        void set_rates(const std::string& sell, const std::string& buy) override {
            owner_.instant_rates.push_back(sell + " " + buy);
        }
        int DoModal() override {
            // Open while quotes stream: the frame hands this dialog's rates over.
            ui_test::serve_until([this] { return !owner_.instant_rates.empty(); }, 3000);
            return ui::IDCANCEL;
        }

    private:
        recording_dialogs& owner_;
    };

    std::unique_ptr<instant_open_dialog> make_instant_open(ui::CWnd*,
                                                           const order_presets& presets) override {
        opened.push_back("instant");
        instant_presets = presets;
        if (instant_missing) {
            return nullptr;
        }
        return std::make_unique<instant>(*this);
    }
    void run_combo_order(const order_presets& presets) override {
        opened.push_back("combo");
        other_presets = presets;
    }
    void run_open_order(const order_presets& presets) override {
        opened.push_back("open");
        other_presets = presets;
    }
    void run_account_query() override { open("account query"); }
    void run_sys_cfg_query(ui::CWnd*) override { open("system parameters"); }
    void run_currency_showing(ui::CWnd*) override { open("currency display"); }
    void run_trade_settings(ui::CWnd*) override { open("trade settings"); }
    void run_transfer(ui::CWnd*) override {
        // On the transfer's own worker.
        std::lock_guard lock(transfer_mutex);
        transfers.push_back(std::this_thread::get_id());
    }
    std::size_t transfer_count() {
        std::lock_guard lock(transfer_mutex);
        return transfers.size();
    }

    // Records a dialog and does what `on_open` does as that dialog.
    void open(const std::string& name) {
        opened.push_back(name);
        if (on_open) {
            on_open(name);
        }
    }

    std::vector<std::string> opened;
    std::function<void(const std::string&)> on_open;
    bool instant_missing = false;  // as in a program without the instant-open dialog
    order_presets instant_presets;
    order_presets other_presets;
    std::vector<std::string> instant_rates;
    std::mutex transfer_mutex;
    std::vector<std::thread::id> transfers;
};

class MainFrame : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        ASSERT_NO_FATAL_FAILURE(frame_test::prepare_frame_session(folders_, db_));
        get_session_views().update([](session_view_calls& calls) { calls = {}; });
        set_frame_dialogs(&dialogs_);
    }
    void TearDown() override {
        frame_.reset();
        bottom_host_.DestroyWindow();
        page_doubles::clear();
        set_frame_dialogs(nullptr);
        get_session_views().update([](session_view_calls& calls) { calls = {}; });
        ui_test::flush_deferred();
        integration_session::TearDown();
    }

    main_frame_options options(int start_delay_ms = 10) {
        return frame_test::fast_frame_options(restarts_, start_delay_ms);
    }

    CMainFrame& make_frame(main_frame_options o) {
        frame_ = std::make_unique<CMainFrame>(std::move(o));
        EXPECT_TRUE(frame_->LoadFrame(CMainFrame::IDR_MAINFRAME, ui::WS_OVERLAPPEDWINDOW));
        frame_->ShowWindow(ui::SW_SHOW);
        frame_->MoveWindow(0, 0, 1024, 700);
        return *frame_;
    }

    // A frame whose session has started, with both lamps lit.
    CMainFrame& started_frame() {
        CMainFrame& frame = make_frame(options());
        EXPECT_TRUE(ui_test::serve_until([&] {
            return frame.is_logged_in() && frame.is_quote_online() && frame.is_trade_online();
        }));
        return frame;
    }

    std::size_t requests_to(const std::string& op) {
        std::size_t n = 0;
        for (const std::string& target : request_targets()) {
            n += target.substr(0, target.find('?')).ends_with("/" + op) ? 1 : 0;
        }
        return n;
    }

    bool frame_gone() { return frame_->GetSafeHwnd() == 0; }

    int stock_rows(const std::string& account) {
        return query_int("select count(*) from stock where userid = '" + account + "';");
    }

    // The first column of the first row of `sql` on the local database, or -1.
    int query_int(const std::string& sql) {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(folders_.database().c_str(), &raw), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            n = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return n;
    }

    // Whether the lamp over pane `pane` shows green text.
    bool lamp_green(CMainFrame& frame, int pane) {
        ui::CRect rect;
        frame.status_bar().GetItemRect(pane, &rect);
        QWidget* bar = frame.status_bar().GetQWidget();
        QImage picture(bar->size(), QImage::Format_RGB32);
        bar->render(&picture);
        for (int x = rect.left; x < rect.right; ++x) {
            for (int y = rect.top; y < rect.bottom; ++y) {
                const QColor c = picture.pixelColor(x, y);
                if (c.green() > 150 && c.red() < 100 && c.blue() < 100) {
                    return true;
                }
            }
        }
        return false;
    }

    // A bottom view over doubles of its pages, as the split layout makes it.
    CBottomView* make_bottom_view() {
        CBottomView* view = page_doubles::make_bottom_view(bottom_host_);
        EXPECT_NE(view, nullptr);
        return view;
    }

    ui::CWnd bottom_host_;
    frame_test::user_folders folders_;
    sqlite_db_holder db_;
    recording_dialogs dialogs_;
    frame_test::restart_log restarts_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrame, TheSessionStartFillsTheSettingsAndTheLampsFollowTheConnections) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    CMainFrame& frame = started_frame();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(g_main_frame.load(), &frame);
    EXPECT_EQ(frame.GetWindowText(), "禾悦宝交易系统");
    // Docking on every side, and the title style that puts the child's title first: that
    // title is empty, so the title above is the application's alone.
    EXPECT_EQ(frame.GetStyle() & (ui::FWS_ADDTOTITLE | ui::FWS_PREFIXTITLE),
              ui::FWS_ADDTOTITLE | ui::FWS_PREFIXTITLE);
    for (const ui::UINT side : {ui::AFX_IDW_DOCKBAR_TOP, ui::AFX_IDW_DOCKBAR_BOTTOM,
                                ui::AFX_IDW_DOCKBAR_LEFT, ui::AFX_IDW_DOCKBAR_RIGHT}) {
        EXPECT_NE(frame.GetDlgItem(static_cast<int>(side)), nullptr) << side;
    }

    // The session check filled the settings; the table load made a store per listed product.
    const auto settings = get_cfg_mgr().values();
    EXPECT_FALSE(settings->product_codes.empty());
    EXPECT_DOUBLE_EQ(get_cfg_mgr().get_product_spread("XAUCNY"), 0.5);
    EXPECT_EQ(settings->max_lots > 0, true);
    for (const std::string& code : settings->product_codes) {
        EXPECT_NE(frame.find_stock(code.c_str()), nullptr) << code;
    }
    std::vector<vex::mkst::istock_mgr*> listed;
    EXPECT_TRUE(frame.get_stock_list(listed));
    EXPECT_EQ(listed.size(), settings->product_codes.size());

    // Both lamps are green with their texts; the last login shows in its pane.
    EXPECT_EQ(frame.status_bar().GetPaneText(1), "交易网络：网络正常");
    EXPECT_EQ(frame.status_bar().GetPaneText(2), "报价网络：网络正常");
    EXPECT_EQ(frame.quote_lamp().GetWindowText(), "报价网络：网络正常");
    EXPECT_TRUE(lamp_green(frame, 1));
    EXPECT_TRUE(lamp_green(frame, 2));
    EXPECT_EQ(frame.status_bar().GetPaneText(3),
              "上次登录时间：" + get_session_account_info().last_login_time);

    // The picture of the running frame.
    ui_test::serve_for(100);
    QImage picture(frame.GetQWidget()->size(), QImage::Format_RGB32);
    frame.GetQWidget()->render(&picture);
    picture.save(
        QString::fromStdString((frame_test::pictures_folder() / "main_frame.png").string()));

    // The same state again repaints nothing.
    ui_test::event_counter paints(frame.status_bar().GetQWidget(), ui_test::is_paint);
    frame.set_quote_online(true);
    frame.set_trade_online(true);
    ui_test::serve_for(50);
    EXPECT_EQ(paints.count, 0);

    // The push connection drops: the quote lamp turns red.
    server().push().set_mode(qrx::testserver::push_mode::drop);
    EXPECT_TRUE(ui_test::serve_until([&] { return !frame.is_quote_online(); }));
    EXPECT_EQ(frame.status_bar().GetPaneText(2), "报价网络：网络故障");
    EXPECT_FALSE(lamp_green(frame, 2));
    EXPECT_TRUE(lamp_green(frame, 1));

    // The frame goes while the parser and the poll run: every thread ends.
    frame_.reset();
    EXPECT_EQ(g_main_frame.load(), nullptr);
}

TEST_F(MainFrame, AProductTableThatCannotBeReadIsShownAndTheSessionStillStarts) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    // A table of an older layout: the product query fails on its missing column.
    query_int("create table stock (code text);");
    bool views_made = false;
    get_session_views().update([&](session_view_calls& calls) {
        calls.create_split_child = [&](ui::CMDIFrameWnd&) { views_made = true; };
    });
    frame_test::box_answerer boxes;
    CMainFrame& frame = make_frame(options());
    ASSERT_TRUE(ui_test::serve_until([&] { return frame.is_trade_online(); }, 10000));
    EXPECT_TRUE(frame.is_logged_in());
    EXPECT_TRUE(views_made);
    EXPECT_GE(requests_to("sys.do"), 1u);
    EXPECT_EQ(frame.status_bar().GetPaneText(3),
              "上次登录时间：" + get_session_account_info().last_login_time);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("userid"), std::string::npos) << boxes.texts[0];
    // The table cannot take the products at the close either, which says so too.
    frame_.reset();
    EXPECT_EQ(boxes.texts.size(), 2u);
}

TEST_F(MainFrame, AFailedNoticePollTurnsTheTradeLampRedAndIsRetriedSoon) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    fault down;
    down.kind = fault_kind::reset;
    server().faults().set("sys.do", down);
    // After an answer the next poll would wait a minute: only the failure's short retry
    // (100 ms here) can light the lamp within the test.
    main_frame_options o = options();
    o.notice_poll_ms = 60000;
    CMainFrame& frame = make_frame(std::move(o));
    ASSERT_TRUE(ui_test::serve_until([&] { return frame.is_quote_online(); }));
    EXPECT_TRUE(ui_test::serve_until(
        [&] { return frame.status_bar().GetPaneText(1) == "交易网络：网络故障"; }));
    EXPECT_FALSE(frame.is_trade_online());
    EXPECT_FALSE(lamp_green(frame, 1));
    server().faults().clear();
    EXPECT_TRUE(ui_test::serve_until([&] { return frame.is_trade_online(); }, 3000));
    EXPECT_TRUE(lamp_green(frame, 1));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(MainFrame, TheTransferReloadsTheFundsAndRunsItsDialogOnAWorker) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    CMainFrame& frame = started_frame();
    get_session_account_info().funds.replace({});
    const std::size_t queries = requests_to("queryAccountInfo.do");
    frame.SendMessage(ui::WM_COMMAND, CMainFrame::ID_TRANSFER);
    ASSERT_TRUE(ui_test::serve_until([this] { return dialogs_.transfer_count() == 1; }));
    EXPECT_EQ(requests_to("queryAccountInfo.do"), queries + 1);
    EXPECT_FALSE(get_session_account_info().funds.snapshot().empty());
    EXPECT_NE(dialogs_.transfers.front(), std::this_thread::get_id());

    // Without the trade connection the gate's text shows and nothing runs.
    fault down;
    down.kind = fault_kind::reset;
    server().faults().set("sys.do", down);
    ASSERT_TRUE(ui_test::serve_until([&] { return !frame.is_trade_online(); }));
    frame.SendMessage(ui::WM_COMMAND, CMainFrame::ID_TRANSFER);
    ASSERT_TRUE(ui_test::serve_until([&] { return boxes.texts.size() == 1; }));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{boxed(error_text("0202"))});
    EXPECT_EQ(dialogs_.transfer_count(), 1u);
}

TEST_F(MainFrame, ANewerTradingDateGivesOneSessionCheckAndOneHoldingsTab) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    CMainFrame& frame = started_frame();
    CBottomView* bottom = make_bottom_view();
    ASSERT_TRUE(ui_test::serve_until([] { return get_cfg_mgr().values()->trading_date != 0; }));
    EXPECT_EQ(requests_to("getSession.do"), 1u);
    // Away from the holdings first.
    ASSERT_TRUE(post_select_bottom_tab(bottom->GetSafeHwnd(), "开仓挂单管理"));
    ASSERT_TRUE(ui_test::serve_until([&] { return bottom->current_tab() != 0; }));
    page_doubles::log().clear();

    const int today = get_cfg_mgr().values()->trading_date;
    server().push().set_date(std::to_string(today + 1));
    EXPECT_TRUE(ui_test::serve_until([&] { return bottom->current_tab() == 0; }));
    EXPECT_TRUE(ui_test::serve_until([&] {
        const std::vector<std::string> so_far = page_doubles::log().calls();
        return std::find(so_far.begin(), so_far.end(), "orders price XAUCNY") != so_far.end();
    }));
    // Time for a second holdings request, were one made.
    ui_test::serve_for(300);
    // Quotes reach the pages all the while; the holdings are asked for once.
    const std::vector<std::string> calls = page_doubles::log().calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "holdings refresh"), 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "orders price XAUCNY"), calls.end());
    EXPECT_EQ(requests_to("getSession.do"), 2u);
    EXPECT_EQ(get_cfg_mgr().values()->trading_date, today + 1);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(frame.is_logged_in());
}

TEST_F(MainFrame, AFailedSessionCheckShowsItsMessageAndRestartsTheClient) {
    struct row {
        const char* name;
        fault_kind kind;
        std::string text;  // the reply's text; empty: no reply at all
    };
    const row rows[] = {
        {"transport", fault_kind::reset, ""},
        {"refusal", fault_kind::refuse, "会话无效"},
        {"session end", fault_kind::session_9999, "会话已结束"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fault f;
        f.kind = r.kind;
        f.text = r.text;
        ASSERT_NO_FATAL_FAILURE(log_in());
        restarts_.arguments.clear();
        server().faults().set("getSession.do", f);
        frame_test::box_answerer boxes;
        CMainFrame& frame = make_frame(options());
        EXPECT_TRUE(ui_test::serve_until([&] { return frame_gone(); }));
        ASSERT_EQ(boxes.texts.size(), 1u);
        if (r.text.empty()) {
            EXPECT_EQ(boxes.texts[0].rfind(boxed(error_text("0118")).substr(0, 12), 0), 0u)
                << boxes.texts[0];
            EXPECT_NE(boxes.texts[0].find("请重新登录"), std::string::npos);
        } else {
            EXPECT_EQ(boxes.texts[0], boxed(r.text));
        }
        EXPECT_EQ(restarts_.arguments, std::vector<std::string>{"RELOGIN"});
        EXPECT_FALSE(frame.is_logged_in());
        server().faults().clear();
        frame_.reset();
    }
}

TEST_F(MainFrame, APasswordChangedFromTheMenuIsConfirmedAndRestartsTheLoginOnce) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    CMainFrame& frame = started_frame();
    restarts_.arguments.clear();
    frame_test::box_answerer boxes;
    // The question whether the communication password follows: No.
    boxes.answers = {ui::IDNO};
    frame_test::dialog_script script;
    script.on_next<dlg_modify_pwd>([](dlg_modify_pwd& dlg) {
        dlg.GetDlgItem(dlg_modify_pwd::IDC_OLD_PWD)->SetWindowText("11112222");
        dlg.GetDlgItem(dlg_modify_pwd::IDC_NEW_PWD)->SetWindowText("ab123456");
        dlg.GetDlgItem(dlg_modify_pwd::IDC_CONFIRM_PWD)->SetWindowText("ab123456");
        frame_test::click(dlg, ui::IDOK);
    });
    frame.SendMessage(ui::WM_COMMAND, CMainFrame::ID_MODIFY_PASSWORD);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(ui_test::serve_until([&] { return frame_gone(); }));
    EXPECT_EQ(requests_to("changePasssword.do"), 1u);
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{boxed(error_text("0311")), boxed("密码修改成功，请重启登录！")}));
    EXPECT_EQ(restarts_.arguments, std::vector<std::string>{"RELOGIN"});
    EXPECT_FALSE(frame.is_logged_in());
}

TEST_F(MainFrame, ClosingAsksOnlyInASessionAndCancelKeepsItWithTheTableSaved) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    const std::string account = get_session_account_info().customer_no;
    {
        // Before the start-up timer: nothing asked, nothing saved, no logout.
        frame_test::box_answerer boxes;
        CMainFrame& early = make_frame(options(3600000));
        early.SendMessage(ui::WM_CLOSE);
        EXPECT_TRUE(frame_gone());
        EXPECT_TRUE(boxes.texts.empty());
        frame_.reset();
        EXPECT_EQ(requests_to("logOut.do"), 0u);
    }

    frame_test::box_answerer boxes;
    CMainFrame& frame = started_frame();
    boxes.answers = {ui::IDCANCEL};
    frame.SendMessage(ui::WM_CLOSE);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{boxed(error_text("2301"))});
    EXPECT_FALSE(frame_gone());
    EXPECT_TRUE(frame.is_logged_in());
    EXPECT_EQ(stock_rows(account), static_cast<int>(get_cfg_mgr().values()->product_codes.size()));
    EXPECT_EQ(requests_to("logOut.do"), 0u);

    // The exit command asks again; OK logs out and ends the frame.
    frame.SendMessage(ui::WM_COMMAND, CMainFrame::ID_APP_EXIT);
    EXPECT_EQ(boxes.texts, std::vector<std::string>(2, boxed(error_text("2301"))));
    EXPECT_TRUE(frame_gone());
    EXPECT_FALSE(frame.is_logged_in());
    EXPECT_EQ(requests_to("logOut.do"), 1u);
}

TEST_F(MainFrame, ASessionEndFoundAfterTheLogoutIsNeitherShownNorRestarted) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    CMainFrame& frame = started_frame();
    // A poll under way when the user left finds the session gone: no news to the user.
    frame.logout();
    frame.PostMessage(WM_SESSION_ERROR,
                      reinterpret_cast<ui::WPARAM>(new std::string("会话已失效")));
    bool served = false;
    QTimer::singleShot(200, [&] { served = true; });
    EXPECT_TRUE(ui_test::serve_until([&] { return served; }));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(restarts_.count(), 0u);
    EXPECT_FALSE(frame_gone());
}

TEST_F(MainFrame, TradeSettingsAndCurrencyDisplayAreSavedForThisAccountAfterTheirDialogs) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    const std::string account = get_session_account_info().customer_no;
    frame_test::box_answerer boxes;
    CMainFrame& frame = started_frame();
    cfg_mgr theirs;
    theirs.update([](cfg_values& v) { v.point = "8"; });
    ASSERT_TRUE(save_setting_table(*db_.get(), "7770001", theirs));
    vex::mkst::istock_t* gold = frame.find_stock("XAUCNY")->get_stock();
    int showorder = 40;
    dialogs_.on_open = [&](const std::string& name) {
        // What the dialogs store when the user saves or changes something.
        if (name == "trade settings") {
            get_cfg_mgr().update([](cfg_values& v) {
                v.point = "12";
                v.xag_amout = "5";
            });
        } else if (name == "currency display") {
            gold->showorder = ++showorder;
        }
    };
    const std::string mine = "' and userid = '" + account + "';";

    frame.SendMessage(ui::WM_COMMAND, CMainFrame::ID_TRADE_SETTINGS);
    EXPECT_EQ(query_int("select point from setting where userid = '" + account + "';"), 12);
    EXPECT_EQ(query_int("select xag_amout from setting where userid = '" + account + "';"), 5);
    EXPECT_EQ(query_int("select point from setting where userid = '7770001';"), 8);
    EXPECT_EQ(query_int("select count(*) from setting;"), 2);

    // The menu item and the toolbar's command both save the product table after the dialog.
    for (const int command :
         {CMainFrame::ID_CURRENCY_SHOWING, CMainFrame::ID_CURRENCY_SHOWING_BUTTON}) {
        frame.SendMessage(ui::WM_COMMAND, static_cast<ui::WPARAM>(command));
        EXPECT_EQ(query_int("select showorder from stock where code = 'XAUCNY" + mine), showorder);
    }
    EXPECT_EQ(dialogs_.opened,
              (std::vector<std::string>{"trade settings", "currency display", "currency display"}));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(MainFrame, WithoutAnInstantOpenDialogTheCommandOpensNothing) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    CMainFrame& frame = started_frame();
    dialogs_.instant_missing = true;
    frame.SendMessage(ui::WM_COMMAND, CMainFrame::ID_INSTANT_OPEN);
    EXPECT_EQ(dialogs_.opened, std::vector<std::string>{"instant"});
    EXPECT_TRUE(dialogs_.instant_rates.empty());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(MainFrame, GatesTellWhatIsDown) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    CMainFrame& frame = make_frame(options(3600000));
    struct row {
        bool quote, trade;
        const char* code;  // null: ready
    } rows[] = {{true, true, nullptr},
                {true, false, "0202"},
                {false, true, "0201"},
                {false, false, "0203"}};
    for (const row& r : rows) {
        frame.set_quote_online(r.quote);
        frame.set_trade_online(r.trade);
        std::string why = "stale";
        EXPECT_EQ(frame.check_trade_ready(why), r.code == nullptr);
        EXPECT_EQ(why, r.code == nullptr ? "" : error_text(r.code));
        EXPECT_EQ(frame.is_trade_online(), r.trade);
    }

    // The instant open needs both connections; the account query the trade connection alone.
    frame.set_quote_online(false);
    frame.set_trade_online(true);
    frame.OnInstantOpen();
    frame.OnAccountQuery();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{boxed(error_text("0201"))});
    EXPECT_EQ(dialogs_.opened, std::vector<std::string>{"account query"});
}

TEST_F(MainFrame, OrderDialogsStartOnTheFirstListedProductWithAStore) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    CMainFrame& frame = started_frame();
    get_cfg_mgr().update([](cfg_values& v) {
        v.amout = "2";
        v.point = "3";
        v.xau_amout = "4";
        v.xau_point = "5";
        v.xag_amout = "6";
        v.xag_point = "7";
    });
    vex::mkst::istock_mgr* gold = frame.find_stock("XAUCNY");
    // The lamp lights at the first quote of any product; the gold's may come a little later.
    // The parser thread keeps writing the records: they are read as its readers read them.
    ASSERT_TRUE(ui_test::serve_until([gold] { return copy_prices(*gold).sell > 0; }));

    // "AAAAAA" has no store: the dialog starts on the gold, with the gold's defaults.
    get_cfg_mgr().load_product_codes("AAAAAA|XAUCNY");
    frame.OnInstantOpen();
    ASSERT_EQ(dialogs_.opened, std::vector<std::string>{"instant"});
    const order_presets& p = dialogs_.instant_presets;
    EXPECT_EQ(p.products, std::vector<std::string>{"XAUCNY"});
    EXPECT_EQ(p.lots, "4");
    EXPECT_EQ(p.points, "5");
    EXPECT_EQ(p.direction, 1);
    EXPECT_TRUE(p.free_choice);
    // Rates in "%.Nf" with the product's decimals.
    const record_prices gold_now = copy_prices(*gold);
    EXPECT_EQ(gold_now.decimals, 2);
    EXPECT_EQ(p.sell_rate.size() - p.sell_rate.find('.') - 1,
              static_cast<std::size_t>(gold_now.decimals));
    EXPECT_NEAR(std::atof(p.sell_rate.c_str()), gold_now.sell, 5.0);
    // While it was open the parser's rates for its product reached it.
    ASSERT_FALSE(dialogs_.instant_rates.empty());
    EXPECT_EQ(dialogs_.instant_rates.front().find(' '), p.sell_rate.find('.') + 3);

    // With the quotes still, the rates are exactly the store's.
    server().push().set_mode(qrx::testserver::push_mode::stall);
    ui_test::serve_for(300);

    // The silver first: its defaults; the products from it to the end of the list.
    get_cfg_mgr().load_product_codes("XAGCNY|XAUCNY|ZZZZZZ");
    frame.OnComboOrder();
    EXPECT_EQ(dialogs_.other_presets.products, (std::vector<std::string>{"XAGCNY", "XAUCNY"}));
    EXPECT_EQ(dialogs_.other_presets.lots, "6");
    get_cfg_mgr().load_product_codes("EURUSD|XAUCNY");
    frame.OnOpenOrder();
    EXPECT_EQ(dialogs_.other_presets.lots, "2");
    const record_prices euro = copy_prices(*frame.find_stock("EURUSD"));
    EXPECT_EQ(dialogs_.other_presets.sell_rate, string_format("%.*f", euro.decimals, euro.sell));
    EXPECT_EQ(dialogs_.other_presets.buy_rate, string_format("%.*f", euro.decimals, euro.buy));
    EXPECT_EQ(euro.decimals, 4);
    // Before a product's first quote its record holds prices of 0, a quote pushed at 0 is
    // moved below and above it by the spread, and an ask pushed at 0 alone is lifted above 0
    // by it, which the parser marks: none is a rate.
    struct unpriced_record {
        const char* what;
        int hasprice;
        double sell, buy;
        bool wrong_price_pushed;
    };
    for (const unpriced_record& r :
         {unpriced_record{"no quote yet", 0, 0, 0, false},
          unpriced_record{"pushed at 0", 1, -0.0003, 0.0003, false},
          unpriced_record{"the ask pushed at 0", 1, 1.0918, 0.0003, true}}) {
        SCOPED_TRACE(r.what);
        {
            vex::mkst::istock_mgr* store = frame.find_stock("EURUSD");
            const store_lock locked(store);
            store->get_stock()->hasprice = r.hasprice;
            store->get_stock()->sell_price[0] = r.sell;
            store->get_stock()->buy_price[0] = r.buy;
            store->get_stock()->wrong_price_pushed = r.wrong_price_pushed;
        }
        frame.OnOpenOrder();
        EXPECT_EQ(dialogs_.other_presets.sell_rate, "");
        EXPECT_EQ(dialogs_.other_presets.buy_rate, "");
    }

    // No listed product has a store: "0601" / "0801", no dialog.
    get_cfg_mgr().load_product_codes("AAAAAA|BBBBBB");
    frame.OnInstantOpen();
    frame.OnComboOrder();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{boxed(error_text("0601")), boxed(error_text("0801"))}));
    EXPECT_EQ(dialogs_.opened,
              (std::vector<std::string>{"instant", "combo", "open", "open", "open", "open"}));
}

TEST_F(MainFrame, CloseAllAsksTwiceAndChecksTheConnectionsBeforeEachStep) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    frame_test::box_answerer boxes;
    CMainFrame& frame = make_frame(options(3600000));
    CMainFrame* frame_ptr = &frame;
    frame.set_quote_online(true);
    frame.set_trade_online(true);

    // Without the bottom view, and without rows.
    frame.close_all_usd();
    make_bottom_view();
    frame.close_all_rmb();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{boxed(error_text("1403")), boxed(error_text("1406"))}));

    page_doubles::answers().usd_rows = 2;
    page_doubles::log().clear();
    boxes.texts.clear();
    boxes.answers = {ui::IDOK, ui::IDCANCEL};
    frame.close_all_usd();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{boxed(error_text("1401")), boxed(error_text("1402"))}));

    // The trade connection drops while the first question is open.
    boxes.texts.clear();
    QTimer::singleShot(1, [frame_ptr] { frame_ptr->set_trade_online(false); });
    frame.close_all_usd();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{boxed(error_text("1401")), boxed(error_text("0202"))}));
    EXPECT_TRUE(page_doubles::log().calls().empty());

    frame.set_trade_online(true);
    boxes.texts.clear();
    frame.close_all_usd();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{boxed(error_text("1401")), boxed(error_text("1402"))}));
    EXPECT_EQ(page_doubles::log().calls(), std::vector<std::string>{"holdings close all usd"});
}

}  // namespace
