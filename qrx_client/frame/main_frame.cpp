#include "qrx_client/frame/main_frame.h"

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <exception>
#include <memory>
#include <utility>

#include "platform/ui/core/string_table.h"
#include "platform/ui/core/teardown.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/worker_tie.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/frame/bottom_pages.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame_resources.h"
#include "qrx_client/frame/select_bottom_tab.h"
#include "qrx_client/frame/session_views.h"
#include "qrx_client/net/push/price_handle.h"
#include "qrx_client/session/frame_trade_state.h"
#include "qrx_client/session/window_messages.h"

using namespace vex::tt;

std::atomic<CMainFrame*> g_main_frame{nullptr};

namespace {

// The frame's own messages: a poll thread's request to arm the next poll (wParam: the delay
// in milliseconds), and the parser's wake-up for the instant-open dialog's rates.
constexpr ui::UINT WM_ARM_NOTICE_POLL = ui::WM_USER + 30;
constexpr ui::UINT WM_INSTANT_RATES = ui::WM_USER + 31;

constexpr ui::COLORREF LAMP_GREEN = 0x00FF00;
constexpr ui::COLORREF LAMP_RED = 0x0000FF;

const ui::UINT STATUS_INDICATORS[] = {
    ui::ID_SEPARATOR,          CMainFrame::ID_TRADE_PANE,
    CMainFrame::ID_QUOTE_PANE, CMainFrame::ID_LOGIN_TIME_PANE,
    ui::ID_INDICATOR_CAPS,     ui::ID_INDICATOR_NUM,
    ui::ID_INDICATOR_SCRL,
};

void log_info(const char* text) {
    log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "%s", text);
}

// A message whose wParam is a heap copy of `text`; dropped, with its text, when the frame is
// gone by then.
void post_text_to(ui::HWND frame, ui::UINT message, const std::string& text) {
    ui::PostMessage(frame, message, reinterpret_cast<ui::WPARAM>(new std::string(text)), 0,
                    &ui::delete_wparam<std::string>);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, ui::CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_TIMER()
ON_WM_CLOSE()
ON_MESSAGE(WM_QUOTE_NET_STATE, &CMainFrame::OnQuoteNetState)
ON_MESSAGE(WM_TRADE_NET_STATE, &CMainFrame::OnTradeNetState)
ON_MESSAGE(WM_RELOGIN, &CMainFrame::OnRelogin)
ON_MESSAGE(WM_SESSION_ERROR, &CMainFrame::OnSessionError)
ON_MESSAGE(WM_CLOSING_NOTICE, &CMainFrame::OnClosingNotice)
ON_MESSAGE(WM_ARM_NOTICE_POLL, &CMainFrame::OnArmNoticePoll)
ON_MESSAGE(WM_INSTANT_RATES, &CMainFrame::OnInstantRates)
ON_COMMAND(ID_TRANSFER, &CMainFrame::OnTransfer)
ON_COMMAND(ID_ACCOUNT_QUERY, &CMainFrame::OnAccountQuery)
ON_COMMAND(ID_SYS_CFG_QUERY, &CMainFrame::OnSysCfgQuery)
ON_COMMAND(ID_MODIFY_PASSWORD, &CMainFrame::OnModifyPassword)
ON_COMMAND(ID_CURRENCY_SHOWING, &CMainFrame::OnCurrencyShowing)
ON_COMMAND(ID_CURRENCY_SHOWING_BUTTON, &CMainFrame::OnCurrencyShowing)
ON_COMMAND(ID_TRADE_SETTINGS, &CMainFrame::OnTradeSettings)
ON_COMMAND(ID_SOFTWARE_UPDATE, &CMainFrame::OnSoftwareUpdate)
ON_COMMAND(ID_APP_EXIT, &CMainFrame::OnClose)
ON_COMMAND(ID_OPEN_ORDER, &CMainFrame::OnOpenOrder)
ON_COMMAND(ID_INSTANT_OPEN, &CMainFrame::OnInstantOpen)
ON_COMMAND(ID_COMBO_ORDER, &CMainFrame::OnComboOrder)
ON_COMMAND(ID_NOTHING, &CMainFrame::OnNothing)
END_MESSAGE_MAP()

CMainFrame::CMainFrame(main_frame_options options)
    : options_(std::move(options)),
      own_notice_(options_.notice == nullptr ? std::make_unique<server_notice_transport>()
                                             : nullptr) {
    register_main_frame_resources();
    // The font the list pages apply: 宋体, 14 pixels, normal weight, GB2312.
    m_font.CreateFont(14, 0, 0, 0, ui::FW_NORMAL, 0, 0, 0, ui::GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    m_lampFont.CreateFont(9, 0, 0, 0, ui::FW_THIN, 0, 0, 0, ui::GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    const market_data_factory create =
        options_.create_market_data ? options_.create_market_data : host_market_data_factory();
    parser_ =
        std::make_unique<pushed_quote_parser>(stock_map_, create, get_cfg_mgr(), *this,
                                              lifecycle_.logged_in());
    push_ = std::make_unique<PriceHandle>(static_cast<price_sink&>(*this), options_.push_waits);
    notice_poller_ = std::make_unique<notice_poller>(
        notice_server(), *this, workers());
    auto trade_state = std::make_shared<frame_trade_state>();
    trade_state->is_trade_online = [this] { return is_trade_online(); };
    trade_state->check_trade_ready = [this](std::string& text) { return check_trade_ready(text); };
    trade_state->post_session_error = [this](const std::string& text) { post_session_error(text); };
    trade_state->may_send = [this] { return lifecycle_.may_send(); };
    set_frame_trade_state(std::move(trade_state));
    g_main_frame = this;
}

CMainFrame::~CMainFrame() {
    g_main_frame = nullptr;
    set_frame_trade_state(nullptr);
    log_info("CMainFrame::~CMainFrame()");
    // The frame's workers are cut off before they are waited for, should the window still
    // stand: none of them keeps this destructor waiting on a message or a box.
    workers().end();
    // The push thread ends first: it feeds the parser's queue.
    push_.reset();
    parser_->stop();
    notice_poller_->join();
    recheck_worker_.join();
    transfer_worker_.join();
    load_db_data();
    try {
        stock_map_.clear();
    } catch (...) {
        // The stores' module failed while releasing them; nothing is left to do.
    }
    // The views go while the frame's members still stand.
    DestroyInDestructor();
}

ui::BOOL CMainFrame::LoadFrame(ui::UINT nIDResource, ui::DWORD dwDefaultStyle, ui::CWnd* pParentWnd,
                               ui::CCreateContext* pContext) {
    if (!ui::CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) {
        return ui::FALSE;
    }
    if (m_menu.LoadMenu(IDR_MAINFRAME)) {
        SetMenu(&m_menu);
    }
    return ui::TRUE;
}

ui::BOOL CMainFrame::PreCreateWindow(ui::CREATESTRUCT& cs) {
    cs.style = MAIN_FRAME_STYLE;
    return ui::CMDIFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(ui::CREATESTRUCT* lpcs) {
    if (ui::CMDIFrameWnd::OnCreate(lpcs) == -1 || !m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(STATUS_INDICATORS, std::size(STATUS_INDICATORS))) {
        return -1;
    }
    m_wndStatusBar.SetPaneInfo(1, ID_TRADE_PANE, ui::SBPS_NORMAL, 140);
    m_wndStatusBar.SetPaneInfo(2, ID_QUOTE_PANE, ui::SBPS_NORMAL, 140);
    m_wndStatusBar.SetPaneInfo(3, ID_LOGIN_TIME_PANE, ui::SBPS_NORMAL, 200);
    m_wndStatusBar.SetPaneText(2, ui::load_string(ID_QUOTE_DOWN_TEXT));
    m_wndStatusBar.SetPaneText(1, ui::load_string(ID_TRADE_DOWN_TEXT));
    RecalcLayout();

    const ui::DWORD lamp_style = ui::WS_CHILD | ui::WS_VISIBLE;
    if (!m_tradeLamp.Create("", lamp_style, lamp_rect(1), &m_wndStatusBar, ID_LAMP) ||
        !m_quoteLamp.Create("", lamp_style, lamp_rect(2), &m_wndStatusBar, ID_LAMP)) {
        return -1;
    }
    for (ui::CPPHtmlStatic* lamp : {&m_tradeLamp, &m_quoteLamp}) {
        lamp->SetTextColor(LAMP_RED);
        lamp->SetFont(&m_lampFont);
        lamp->SetAlign(ui::DT_LEFT | ui::DT_VCENTER);
        // The lamp hides the pane's own text under it: one coloured line shows.
        QWidget* widget = lamp->GetQWidget();
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, QColor(240, 240, 240));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
    m_quoteLamp.SetWindowText(ui::load_string(ID_QUOTE_DOWN_TEXT));
    m_tradeLamp.SetWindowText(ui::load_string(ID_TRADE_DOWN_TEXT));

    EnableDocking(ui::CBRS_ALIGN_ANY);
    // The child's title is empty: the title stays the application's alone, by which a second
    // start finds the running client.
    ModifyStyle(0, ui::FWS_PREFIXTITLE);
    instant_rates_post_ = std::make_unique<ui::coalesced_post>(GetSafeHwnd(), WM_INSTANT_RATES);
    SetTimer(TIMER_START_SESSION, static_cast<ui::UINT>(options_.start_session_delay_ms));
    return 0;
}

void CMainFrame::OnSize(ui::UINT nType, int cx, int cy) {
    Invalidate();
    ui::CMDIFrameWnd::OnSize(nType, cx, cy);
    place_lamps();
}

void CMainFrame::place_lamps() {
    if (m_wndStatusBar.GetSafeHwnd() == 0) {
        return;
    }
    if (m_tradeLamp.GetSafeHwnd() != 0) {
        m_tradeLamp.MoveWindow(lamp_rect(1));
    }
    if (m_quoteLamp.GetSafeHwnd() != 0) {
        m_quoteLamp.MoveWindow(lamp_rect(2));
    }
}

ui::CRect CMainFrame::lamp_rect(int pane) const {
    // Inside the pane's sunken border, which stays visible around the lamp.
    ui::CRect rect;
    m_wndStatusBar.GetItemRect(pane, &rect);
    return ui::CRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
}

void CMainFrame::OnGetMinMaxInfo(ui::MINMAXINFO* info) {
    info->ptMinTrackSize.x = 800;
    info->ptMinTrackSize.y = 600;
}

void CMainFrame::OnTimer(ui::UINT_PTR nIDEvent) {
    if (nIDEvent == TIMER_START_SESSION) {
        KillTimer(TIMER_START_SESSION);
        start_trading_session();
    } else if (nIDEvent == TIMER_NOTICE_POLL) {
        KillTimer(TIMER_NOTICE_POLL);
        notice_poller_->start(false);
    }
}

// ---- lamps ----

void CMainFrame::set_quote_online(bool online) {
    if (quote_online_.exchange(online) == online) {
        return;
    }
    set_lamp(m_quoteLamp, 2, online, ID_QUOTE_PANE, ID_QUOTE_DOWN_TEXT);
}

void CMainFrame::set_trade_online(bool online) {
    if (trade_online_.exchange(online) == online) {
        return;
    }
    set_lamp(m_tradeLamp, 1, online, ID_TRADE_PANE, ID_TRADE_DOWN_TEXT);
}

void CMainFrame::set_lamp(ui::CPPHtmlStatic& lamp, int pane, bool online, ui::UINT online_text,
                          ui::UINT offline_text) {
    std::lock_guard lock(lamp_lock_);
    const std::string text = ui::load_string(online ? online_text : offline_text);
    m_wndStatusBar.SetPaneText(pane, text);
    lamp.SetWindowText(text);
    lamp.SetTextColor(online ? LAMP_GREEN : LAMP_RED);
    m_wndStatusBar.Invalidate();
}

ui::LRESULT CMainFrame::OnQuoteNetState(ui::WPARAM, ui::LPARAM online) {
    set_quote_online(online != 0);
    return 0;
}

ui::LRESULT CMainFrame::OnTradeNetState(ui::WPARAM, ui::LPARAM online) {
    set_trade_online(online != 0);
    return 0;
}

bool CMainFrame::check_trade_ready(std::string& text) const {
    return ::check_trade_ready(quote_online_, trade_online_, text);
}

// ---- the notice poll's host (its own thread) ----

void CMainFrame::post_trade_net_state(int state) { PostMessage(WM_TRADE_NET_STATE, 0, state); }

void CMainFrame::arm_notice_poll(int delay_ms) {
    PostMessage(WM_ARM_NOTICE_POLL, static_cast<ui::WPARAM>(delay_ms));
}

ui::LRESULT CMainFrame::OnArmNoticePoll(ui::WPARAM delay_ms, ui::LPARAM) {
    const int delay = static_cast<int>(delay_ms) == notice_retry_interval_ms
                          ? options_.notice_retry_ms
                          : options_.notice_poll_ms;
    SetTimer(TIMER_NOTICE_POLL, static_cast<ui::UINT>(delay));
    return 0;
}

void CMainFrame::set_notice_line(const std::string& text) {
    const auto calls = get_session_views().calls();
    if (calls->set_notice_line) {
        calls->set_notice_line(text);
    }
}

void CMainFrame::show_information(const std::string& text) {
    // The frame's own message: ending the pages' dialogs leaves it to the user.
    const ui::own_modals own;
    show_message({this, text, ui::MB_ICONINFORMATION});
}

void CMainFrame::post_closing_notice(const std::string& closed_at) {
    post_text_to(GetSafeHwnd(), WM_CLOSING_NOTICE, closed_at);
}

void CMainFrame::post_session_error(const std::string& text) {
    post_text_to(GetSafeHwnd(), WM_SESSION_ERROR, text);
}

// ---- the push channel (its own thread) ----

void CMainFrame::enqueue_pushed_message(std::string text) {
    parser_->enqueue_pushed_message(std::move(text));
}

void CMainFrame::on_quote_net_state(int state) { PostMessage(WM_QUOTE_NET_STATE, 0, state); }

// ---- the quote parser (its own thread) ----

void CMainFrame::on_instant_rates(const std::string& code, const std::string& sell,
                                  const std::string& buy) {
    // Only while the dialog is shown; the frame hands the rates over on its own thread, so the
    // parser never waits for the dialog nor touches one that has gone.
    if (!instant_dlg_shown_ || instant_rates_post_ == nullptr) {
        return;
    }
    {
        std::lock_guard lock(instant_rates_mutex_);
        instant_rates_[code] = {sell, buy};
    }
    instant_rates_post_->post();
}

ui::LRESULT CMainFrame::OnInstantRates(ui::WPARAM, ui::LPARAM) {
    instant_rates_post_->handled();
    std::map<std::string, std::pair<std::string, std::string>> rates;
    {
        std::lock_guard lock(instant_rates_mutex_);
        rates.swap(instant_rates_);
    }
    if (open_instant_dlg_ == nullptr) {
        return 0;
    }
    const auto found = rates.find(open_instant_dlg_->get_product());
    if (found != rates.end()) {
        open_instant_dlg_->set_rates(found->second.first, found->second.second);
    }
    return 0;
}

void CMainFrame::on_bottom_quote(const std::string& code, double sell, double buy, int decimals) {
    if (CBottomView* bottom = g_bottom_view) {
        bottom->update_quote(code.c_str(), sell, buy, decimals);
    }
}

void CMainFrame::on_quotes_updated(const std::vector<std::string>& codes) {
    const auto calls = get_session_views().calls();
    if (calls->update_price_tiles) {
        calls->update_price_tiles(codes);
    }
}

void CMainFrame::on_trading_date_moved_on(int) {
    // The check runs on a thread of its own, one at a time: the parser goes on with quotes
    // while the settings are fetched again and any message waits for the user.
    recheck_worker_.start([this, tie = workers()] {
        const ui::bound_worker bound(tie);
        check_session();
        if (CBottomView* bottom = g_bottom_view) {
            post_select_bottom_tab(bottom->GetSafeHwnd(), BOTTOM_TAB_HOLDINGS);
        }
    });
}
