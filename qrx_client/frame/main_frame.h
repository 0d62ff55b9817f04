#pragma once

// CMainFrame: the client's one main window after a login, an MDI frame shown maximised. It owns
// the status bar with the trade and quote lamps, the quote push channel, the quote parser and
// the product map, the notice poll, and the menu commands of a trading session. Its start-up
// timer turns a fresh login into a running session (session check, product and setting tables,
// quote parser, push channel, split child, first notice poll); closing it logs out and saves
// the product table.
//
// Threads: the window, its timers, menus and message handlers belong to the user-interface
// thread. Workers reach the frame through g_main_frame (null while no frame exists) and call
// only find_stock, get_stock_list, check_trade_ready, is_trade_online, refresh_account_funds
// and PostMessage. Network steps the user-interface thread would wait for (the start-up
// session check, the logout, the update check) run on a worker while that thread keeps
// serving.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include "include/interface/isqlite3_db.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kits/html_static.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/views/mdi_wnd.h"
#include "platform/ui/views/menu.h"
#include "platform/ui/views/status_bar.h"
#include "qrx_client/net/push/price_sink.h"
#include "qrx_client/net/push/push_backoff.h"
#include "qrx_client/prices/pushed_quote_parser.h"
#include "qrx_client/session/frame_dialogs.h"
#include "qrx_client/session/notice_poll.h"
#include "qrx_client/session/product_stores.h"
#include "qrx_client/session/session_end.h"
#include "qrx_client/session/session_lifecycle.h"
#include "qrx_client/session/single_worker.h"

class PriceHandle;

// What a frame may be given instead of the real thing: the tests' clocks, servers and program
// starter.
struct main_frame_options {
    // The start-up timer and the notice poll's delays (after an answer, after a failure).
    int start_session_delay_ms = 100;
    int notice_poll_ms = notice_poll_interval_ms;
    int notice_retry_ms = notice_retry_interval_ms;
    // The waits of the push channel between connections that handed nothing over.
    push_backoff push_waits = {};
    // Starts the client again for a new login ("RELOGIN").
    process_starter start_process = default_process_starter();
    // The notice poll's server; null: the trade connection's.
    notice_transport* notice = nullptr;
    // Makes market-data stores and minute points; empty: the loaded module's.
    market_data_factory create_market_data;
};

class CMainFrame : public ui::CMDIFrameWnd,
                   public pushed_quote_listener,
                   public notice_poll_host,
                   private price_sink {
public:
    enum : ui::UINT {
        IDR_MAINFRAME = 128,
        // Status panes and their texts.
        ID_TRADE_PANE = 117,
        ID_QUOTE_PANE = 118,
        ID_QUOTE_DOWN_TEXT = 119,
        ID_TRADE_DOWN_TEXT = 120,
        ID_LOGIN_TIME_PANE = 122,
        ID_LAMP = 123,
        // Menu commands.
        ID_TRANSFER = 32771,
        ID_ACCOUNT_QUERY = 32772,
        ID_SYS_CFG_QUERY = 32773,
        ID_MODIFY_PASSWORD = 32774,
        ID_CURRENCY_SHOWING = 32775,
        ID_TRADE_SETTINGS = 32776,
        ID_SOFTWARE_UPDATE = 32777,
        ID_APP_ABOUT = 57664,
        ID_APP_EXIT = 57665,
        // Commands of the toolbar view.
        ID_OPEN_ORDER = 235,
        ID_INSTANT_OPEN = 236,
        ID_COMBO_ORDER = 239,
        ID_CURRENCY_SHOWING_BUTTON = 241,
        ID_NOTHING = 244,
    };
    enum : ui::UINT_PTR { TIMER_START_SESSION = 1, TIMER_NOTICE_POLL = 2 };

    explicit CMainFrame(main_frame_options options = {});
    ~CMainFrame() override;

    // The frame with its title, menu 128 and status bar. User-interface thread.
    ui::BOOL LoadFrame(ui::UINT nIDResource, ui::DWORD dwDefaultStyle,
                       ui::CWnd* pParentWnd = nullptr,
                       ui::CCreateContext* pContext = nullptr) override;

    // ---- what the rest of the client uses, from any thread ----

    // The product's market-data store, or null. Readers of its prices copy them with
    // copy_prices.
    vex::mkst::istock_mgr* find_stock(const char* code) const;
    // The listed products' stores by their display order; false when anything failed.
    bool get_stock_list(std::vector<vex::mkst::istock_mgr*>& out) const;
    // True when both connections are up; else false with the message of what is down.
    bool check_trade_ready(std::string& text) const;
    bool is_trade_online() const { return trade_online_; }
    bool is_quote_online() const { return quote_online_; }
    bool is_logged_in() const { return lifecycle_.logged_in(); }
    // Reloads the per-currency fund records ("/queryAccountInfo.do") on the calling thread,
    // then shows them again on the account panels. It reads nothing of a frame, so the pages
    // and dialogs that follow a trade call it also while no frame stands (their tests).
    static void refresh_account_funds();
    // The frame's font (宋体, height 14, GB2312), which the list pages apply.
    ui::CFont* frame_font() { return &m_font; }

    // ---- session, user-interface thread ----

    void start_trading_session();
    // The session check at the server: false when it failed or its reply could not be taken
    // into the settings (the message has been shown). Any thread.
    bool check_session();
    // Ends the session at the server, once a session: a second call sends nothing. A
    // session-ending text that arrives afterwards is the answer to this logout, not news: the
    // frame drops it.
    void logout();
    void set_quote_online(bool online);
    void set_trade_online(bool online);

    // ---- the local tables, user-interface thread ----

    bool load_stock_table();
    // Saves the product table (nothing unless logged in).
    bool load_db_data();
    bool load_setting_table();
    bool save_setting_table();

    // ---- commands ----

    void OnTransfer();
    void OnAccountQuery();
    void OnSysCfgQuery();
    void OnModifyPassword();
    void OnCurrencyShowing();
    void OnTradeSettings();
    void OnSoftwareUpdate();
    void OnInstantOpen();
    void OnComboOrder();
    void OnOpenOrder();
    void OnNothing() {}
    void close_all_usd();
    void close_all_rmb();
    // The update check and hand-over; `asked` when the user chose it from the menu.
    void launch_updater(bool asked);

    // The status bar, for the tests' pictures and the lamps' places.
    ui::CStatusBar& status_bar() { return m_wndStatusBar; }
    ui::CPPHtmlStatic& trade_lamp() { return m_tradeLamp; }
    ui::CPPHtmlStatic& quote_lamp() { return m_quoteLamp; }
    // The quote parser, for the tests' waits.
    const pushed_quote_parser& quote_parser() const { return *parser_; }

protected:
    ui::BOOL PreCreateWindow(ui::CREATESTRUCT& cs) override;
    int OnCreate(ui::CREATESTRUCT* lpcs);
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(ui::MINMAXINFO* info);
    void OnTimer(ui::UINT_PTR nIDEvent);
    void OnClose();
    ui::LRESULT OnQuoteNetState(ui::WPARAM, ui::LPARAM online);
    ui::LRESULT OnTradeNetState(ui::WPARAM, ui::LPARAM online);
    ui::LRESULT OnRelogin(ui::WPARAM, ui::LPARAM);
    ui::LRESULT OnSessionError(ui::WPARAM text, ui::LPARAM);
    ui::LRESULT OnClosingNotice(ui::WPARAM text, ui::LPARAM);
    ui::LRESULT OnArmNoticePoll(ui::WPARAM delay_ms, ui::LPARAM);
    ui::LRESULT OnInstantRates(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // pushed_quote_listener: the parser thread.
    void on_instant_rates(const std::string& code, const std::string& sell,
                          const std::string& buy) override;
    void on_bottom_quote(const std::string& code, double sell, double buy, int decimals) override;
    void on_quotes_updated(const std::vector<std::string>& codes) override;
    void on_trading_date_moved_on(int date) override;

    // notice_poll_host: the poll's thread.
    void post_trade_net_state(int state) override;
    void arm_notice_poll(int delay_ms) override;
    void set_notice_line(const std::string& text) override;
    void show_information(const std::string& text) override;
    void post_closing_notice(const std::string& closed_at) override;
    void post_session_error(const std::string& text) override;

    // ---- the end of a session (main_frame_end.cpp), user-interface thread ----

    // A session-ending text or a closing notice: the first is told, later ones are dropped.
    ui::LRESULT on_session_ending(session_event event, const std::string& text);
    // Does what the lifecycle answered; `text` is the session's text or the notice's time.
    void act(session_action action, const std::string& text = {});
    // Ends the open dialogs as cancelled (the frame's own message and question stay), then
    // runs `step`. Inside another window's handler or a modal loop (a page's dialog, whose
    // loop returns into that page), or while a worker's request is on its road, acting now
    // would free windows under their running members or take a request's outcome away: the
    // dialogs are ended again, and `step` runs, once every handler has returned and every
    // road has ended (reaching the frame by its handle: nothing runs once it is gone).
    void when_clear(std::function<void(CMainFrame&)> step);
    // The exit question (KPA.2301), unless the session's end came first.
    void ask_exit_question();
    // The session's message, then a new login or the end.
    void tell_session_end(const std::string& text);
    // KPA.2201, then the forced close's confirmation, the logout and the end.
    void tell_closing_notice(const std::string& closed_at);
    // The trade server of the notice poll.
    notice_transport& notice_server();

    // price_sink: the push thread. A received text goes to the quote parser's queue
    // (pushed_quote_parser.h).
    void enqueue_pushed_message(std::string text) override;
    void on_quote_net_state(int state) override;

    enum class session_check {
        accepted,  // the settings hold the session's products and limits
        failed,    // its message has been shown
        ended,     // the server ended the session: its text went to the frame
    };
    session_check check_session_outcome();
    // The check's network part and the settings it fills; the message to show, if any.
    session_check run_session_check(std::string& message);
    // The gate of most commands: both connections up, or at least the trade connection.
    bool pass_gate(bool trade_online_suffices);
    // The first listed product with a store and the presets of an order dialog; false with
    // `none_code`'s message shown when no listed product has a store.
    bool make_order_presets(order_presets& presets, const char* none_code);
    void close_all(bool usd);
    // Runs `work` on a worker while this (user-interface) thread keeps serving.
    void run_serving(const std::function<void()>& work);
    void set_lamp(ui::CPPHtmlStatic& lamp, int pane_id, bool online, ui::UINT online_text,
                  ui::UINT offline_text);
    void place_lamps();
    // Where a lamp lies over its status pane, in the status bar's coordinates.
    ui::CRect lamp_rect(int pane) const;
    // The product table's database work, with its messages; `fallback` after a database
    // failure.
    bool run_tables(const char* function, bool fallback,
                    const std::function<bool(vex::tt::isqlite3_db&)>& work);

    const main_frame_options options_;
    std::unique_ptr<notice_transport> own_notice_;
    ui::CMenu m_menu;
    ui::CPPHtmlStatic m_tradeLamp;
    ui::CPPHtmlStatic m_quoteLamp;
    ui::CStatusBar m_wndStatusBar;
    ui::CFont m_font;
    ui::CFont m_lampFont;
    std::mutex lamp_lock_;

    // The session from its start to its end: logged in, a close asked, the session ending,
    // ended. The parser below reads its logged-in flag.
    session_lifecycle lifecycle_;
    std::atomic<bool> quote_online_{false};
    std::atomic<bool> trade_online_{false};
    product_stores stock_map_;
    std::unique_ptr<pushed_quote_parser> parser_;
    std::unique_ptr<PriceHandle> push_;
    std::unique_ptr<notice_poller> notice_poller_;

    // The instant-open dialog while it is shown (user-interface thread), and the newest rates
    // the parser has for each product meanwhile.
    instant_open_dialog* open_instant_dlg_ = nullptr;
    std::atomic<bool> instant_dlg_shown_{false};
    std::mutex instant_rates_mutex_;
    std::map<std::string, std::pair<std::string, std::string>> instant_rates_;
    std::unique_ptr<ui::coalesced_post> instant_rates_post_;

    // The session check a newer trading date asks for, and the fund transfer: one at a time.
    single_worker recheck_worker_;
    single_worker transfer_worker_;
};

// The main frame while it exists; null before and after.
extern std::atomic<CMainFrame*> g_main_frame;
